// Display shutters painted over the display image, and DICOM overlay planes
// (separate and in the pixels' high bits) against DCMTK's rendering.
#include <gtest/gtest.h>

#include "kivra/image/CDrawImage.h"
#include "platform/win32/wingdi.h"
#include "drawimage_util.h"

using drawtest::Pixel;

namespace {

const int kSize = 64;

// A 64 x 64 16-bit image of one value with the given shutter attributes.
std::string ShutterFile(const std::string& dir, const std::string& name, const std::string& shutter) {
    std::vector<int> values(kSize * kSize, 1000);
    return drawtest::MakeDicom(
        dir, name,
        drawtest::GrayHeader(kSize, kSize, 16, false) + "(0028,1050) DS [1000]\n(0028,1051) DS [100]\n" + shutter,
        drawtest::Words(values));
}

}  // namespace

TEST(ShutterDisplay, ShapesIntersectAndTheRestTakesThePresentationValue) {
    if (!drawtest::HaveDcmtk()) GTEST_SKIP() << "DCMTK tools missing";
    struct Probe {
        int x, y;
        bool shuttered;
    };
    // The rectangle of the first case covers the whole image, so its circle decides: (32,10) is 22
    // from the centre and outside the radius of 20, (32,14) is 18 away and inside. The triangle
    // has its right angle in the top left corner and its long side near x + y = 60, which puts
    // (2,40) inside and (50,50) outside.
    struct Case {
        const char* name;
        std::string shutter;
        // The fill is the high byte of the 16-bit presentation value: 32768 gives 128, 65535 gives
        // 255, and black is expected where the attribute is absent.
        uint32_t fill;  // display value of the shuttered part
        // Shutter edges count from 1 and belong to the visible part, while probes count from 0. In
        // rectangle-black the edges 11..20 and 5..30 leave columns 10..19 and rows 4..29, so
        // (10,4) and (19,29) show the image and (9,4), (20,29) and (10,30) do not.
        std::vector<Probe> probes;
    } cases[] = {
        {"rect-and-circle",
         "(0018,1600) CS [RECTANGULAR\\CIRCULAR]\n(0018,1602) IS [1]\n(0018,1604) IS [64]\n"
         "(0018,1606) IS [1]\n(0018,1608) IS [64]\n(0018,1610) IS [32\\32]\n(0018,1612) IS [20]\n"
         "(0018,1622) US 32768\n",
         128,
         {{32, 32, false}, {0, 0, true}, {32, 10, true}, {32, 14, false}, {10, 32, true}, {50, 32, false}}},
        {"rectangle-black",
         "(0018,1600) CS [RECTANGULAR]\n(0018,1602) IS [11]\n(0018,1604) IS [20]\n(0018,1606) IS [5]\n"
         "(0018,1608) IS [30]\n",
         0,
         {{10, 4, false}, {9, 4, true}, {19, 29, false}, {20, 29, true}, {10, 30, true}}},
        {"triangle",
         "(0018,1600) CS [POLYGONAL]\n(0018,1620) IS [1\\1\\1\\61\\61\\1]\n(0018,1622) US 65535\n",
         255,
         {{5, 5, false}, {50, 50, true}, {2, 40, false}}},
        // One vertex makes no polygon: the image stays visible (and the fault is logged).
        {"one-point-polygon",
         "(0018,1600) CS [POLYGONAL]\n(0018,1620) IS [10\\10]\n",
         0,
         {{0, 0, false}, {9, 9, false}, {63, 63, false}}},
    };
    const std::string dir = dibtest::TempDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = ShutterFile(dir, c.name, c.shutter);
        ASSERT_FALSE(path.empty());
        CDrawImage image;
        ASSERT_TRUE(image.Load(path.c_str()));
        // True for the one-vertex polygon too: the shutter counts as present though it hides
        // nothing.
        EXPECT_TRUE(image.ShutterPresent());
        // The shutter is painted while the display image is built, so each change of the switch is
        // followed by a build before pixels are read.
        image.SetShowDicomShutter(true);
        image.BuildDisplay(0);
        ASSERT_NE(image.GetDisplayDib(), nullptr);
        // Inside the shutter the window shows 1000 at mid-gray.
        for (const Probe& p : c.probes) {
            const uint32_t v = Pixel(*image.GetDisplayDib(), p.x, p.y);
            // The fill is exact. The image value comes from the window, where 1000 gives ((1000 -
            // 999.5) / 99 + 0.5) * 255, about 128.8, so a small tolerance covers the rounding.
            if (p.shuttered) EXPECT_EQ(v, c.fill) << p.x << "," << p.y;
            else EXPECT_NEAR(int(v), 128, 2) << p.x << "," << p.y;
        }
        // Switched off, nothing is painted.
        image.SetShowDicomShutter(false);
        image.BuildDisplay(0);
        // In rectangle-black this corner was 0 in the build before, so a shutter that stayed on
        // would show.
        EXPECT_NEAR(int(Pixel(*image.GetDisplayDib(), 0, 0)), 128, 2);
    }
}

TEST(ShutterGeometry, FlippingTwiceRestoresEveryShape) {
    if (!drawtest::HaveDcmtk()) GTEST_SKIP() << "DCMTK tools missing";
    const std::string dir = dibtest::TempDir();
    const std::string path =
        ShutterFile(dir, "flip",
                    "(0018,1600) CS [RECTANGULAR\\CIRCULAR\\POLYGONAL]\n(0018,1602) IS [3]\n(0018,1604) IS [40]\n"
                    "(0018,1606) IS [5]\n(0018,1608) IS [50]\n(0018,1610) IS [30\\20]\n(0018,1612) IS [10]\n"
                    "(0018,1620) IS [1\\1\\1\\61\\61\\1]\n");
    CDrawImage image;
    ASSERT_TRUE(image.Load(path.c_str()));
    // RECT is zero-based with right and bottom excluded: left 3 becomes 2 and top 5 becomes 4,
    // while right 40 and bottom 50 keep their numbers. The copies are taken before the flips,
    // which change the image's own shapes.
    const RECT rect = image.ShutterRect(), circle = image.ShutterCircle();
    EXPECT_EQ(rect.left, 2);
    EXPECT_EQ(rect.top, 4);
    EXPECT_EQ(rect.right, 40);
    EXPECT_EQ(rect.bottom, 50);
    EXPECT_EQ(circle.left, 10);  // column 20 - radius 10, the centre not shifted
    EXPECT_EQ(circle.top, 20);
    const std::vector<POINT> polygon = image.ShutterPolygon();
    // Factors -1 and 1 with offsets 64 and 0 mirror x to 64 - x and keep y. The rectangle 2..40
    // becomes 24..62, its edges trading places so that left stays the smaller one.
    image.TransformGeometry(-1, 1, kSize, 0);
    EXPECT_EQ(image.ShutterRect().left, kSize - 40);
    image.TransformGeometry(-1, 1, kSize, 0);
    const RECT r2 = image.ShutterRect(), c2 = image.ShutterCircle();
    EXPECT_EQ(std::memcmp(&rect, &r2, sizeof(RECT)), 0);
    EXPECT_EQ(std::memcmp(&circle, &c2, sizeof(RECT)), 0);
    ASSERT_EQ(image.ShutterPolygon().size(), polygon.size());
    for (size_t i = 0; i < polygon.size(); ++i) {
        EXPECT_EQ(image.ShutterPolygon()[i].x, polygon[i].x);
        EXPECT_EQ(image.ShutterPolygon()[i].y, polygon[i].y);
    }
    // The data set was written back with the shapes: reading it again agrees.
    image.ReadShutters();
    EXPECT_EQ(image.ShutterRect().right, 40);
    EXPECT_EQ(image.ShutterCircle().left, 10);
}

namespace {

// Overlay bits of a pattern, bit k at bit k % 8 of byte k / 8 (DICOM order).
std::vector<uint8_t> OverlayBits(int rows, int columns, bool (*set)(int, int)) {
    // The bits are packed into whole bytes and the count is rounded up to even, as DICOM values
    // need: 17 bits would take 3 bytes and become 4.
    std::vector<uint8_t> bytes(size_t((rows * columns + 7) / 8 + 1) / 2 * 2, 0);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            // Rows follow each other without padding. With 100 columns row 1 starts at k = 100,
            // which is bit 4 of byte 12, so such rows cannot be copied as whole bytes.
            const int k = y * columns + x;
            if (set(x, y)) bytes[size_t(k / 8)] |= uint8_t(1 << (k % 8));
        }
    return bytes;
}

bool Pattern(int x, int y) { return (x * 3 + y * 5) % 7 == 0 || (x > 20 && x < 30); }

// A negative bitPosition leaves (6000,0102) out. The origin is written row first and counts from
// 1, so 1 and 1 name the top left image pixel.
std::string OverlayHeader(int rows, int columns, int originRow, int originColumn, int bitsAllocated, int bitPosition) {
    std::string s = "(6000,0010) US " + std::to_string(rows) + "\n(6000,0011) US " + std::to_string(columns) +
                    "\n(6000,0040) CS [G]\n(6000,0050) SS " + std::to_string(originRow) + "\\" +
                    std::to_string(originColumn) + "\n(6000,0100) US " + std::to_string(bitsAllocated) + "\n";
    if (bitPosition >= 0) s += "(6000,0102) US " + std::to_string(bitPosition) + "\n";
    return s;
}

}  // namespace

TEST(OverlayPlanes, PlanesMatchDcmtkRendering) {
    if (!drawtest::HaveDcmtk()) GTEST_SKIP() << "DCMTK tools missing";
    const int image = 256;
    struct Case {
        const char* name;
        int rows, columns, originRow, originColumn;
        bool embedded;
    } cases[] = {
        {"cols-100", 100, 100, 1, 1, false},  // not a multiple of 8: bit by bit
        {"cols-128", 128, 128, 1, 1, false},  // whole bytes
        {"offset", 40, 50, 5, 9, false},
        {"large", 256, 200, 1, 1, false},    // read through the file, not from memory
        {"embedded", 256, 256, 1, 1, true},  // bit 15 of 12-bit samples
    };
    const std::string dir = dibtest::TempDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dump;
        std::vector<int> values(size_t(image * image), 0);
        if (c.embedded) {
            dump =
                "(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n(0028,0010) US 256\n(0028,0011) US 256\n"
                "(0028,0100) US 16\n(0028,0101) US 12\n(0028,0102) US 11\n(0028,0103) US 0\n"
                "(0028,1050) DS [2048]\n(0028,1051) DS [4096]\n" +
                OverlayHeader(c.rows, c.columns, c.originRow, c.originColumn, 16, 15);
            // The sample holds 100 in its 12 stored bits and the overlay in bit 15. No (6000,3000)
            // is written, so the plane can come only from the pixels.
            for (int y = 0; y < image; ++y)
                for (int x = 0; x < image; ++x) values[size_t(y * image + x)] = (Pattern(x, y) ? 0x8000 : 0) | 100;
        } else {
            const std::vector<uint8_t> bits = OverlayBits(c.rows, c.columns, Pattern);
            const std::string raw = dir + "/" + c.name + ".ovl";
            // The temporary stream closes at the end of this statement, so the bytes are in the
            // file before the dump that names it is converted.
            std::ofstream(raw, std::ios::binary)
                .write(reinterpret_cast<const char*>(bits.data()), std::streamsize(bits.size()));
            dump = drawtest::GrayHeader(image, image, 16, false) + "(0028,1050) DS [2048]\n(0028,1051) DS [4096]\n" +
                   OverlayHeader(c.rows, c.columns, c.originRow, c.originColumn, 1, 0) + "(6000,3000) OW =" + raw +
                   "\n";
            for (int& v : values) v = 100;
        }
        const std::string path = drawtest::MakeDicom(dir, c.name, dump, drawtest::Words(values));
        ASSERT_FALSE(path.empty());
        ASSERT_EQ(
            dibtest::Run(std::string(drawtest::kDcm2Pnm) + " --write-raw-pnm +O 0 " + path + " " + dir + "/o.pgm"), 0);
        dibtest::Pnm ref;
        ASSERT_TRUE(dibtest::ReadPnm(dir + "/o.pgm", &ref));

        CDrawImage img;
        ASSERT_TRUE(img.Load(path.c_str()));
        ASSERT_EQ(img.OverlayCount(), 1);
        const CDibSectionLite& plane = *img.OverlayPlane(0);
        ASSERT_EQ(plane.GetWidth(), c.columns);
        const POINT origin = img.OverlayOrigin(0);
        EXPECT_EQ(origin.x, c.originColumn);
        EXPECT_EQ(origin.y, c.originRow);
        DibRows rows(plane.GetInfo(), plane.GetBits());
        int bad = 0;
        for (int y = 0; y < c.rows; ++y)
            for (int x = 0; x < c.columns; ++x) {
                const bool ours = DibSubPixel(rows.row(y), x, 1) != 0;
                // The window shows the samples of 100 at about 6 of 255, so what exceeds 128 in
                // DCMTK's picture is overlay. A plane pixel lies at its own position plus the
                // origin less 1: with origin row 5, column 9, plane (0,0) is image (8,4).
                const bool theirs = ref.At(x + origin.x - 1, y + origin.y - 1) > 128;
                // The counter goes up on each mismatch, but only the first few are printed, so a
                // plane that is wrong throughout does not flood the log and still fails below.
                if (ours != theirs && bad++ < 5) ADD_FAILURE() << x << "," << y;
                if (ours != Pattern(x, y) && bad++ < 5) ADD_FAILURE() << "pattern " << x << "," << y;
            }
        EXPECT_EQ(bad, 0);

        // Drawn in magenta over what is there.
        HDC dc = CreateCompatibleDC(0);
        CDibSectionLite target(image, image, 24);
        HGDIOBJ old = SelectObject(dc, target.GetHandle());
        img.DrawOverlayPlanes(dc, RGB(255, 0, 255));
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back
        // before target is destroyed.
        SelectObject(dc, old);
        DeleteDC(dc);
        // Plane column 25 of row 0 lies in the solid band and must turn magenta. Column 1 gives 3
        // % 7, is not set, and must keep the black underneath.
        const int px = c.originColumn - 1 + 25, py = c.originRow - 1;
        EXPECT_EQ(drawtest::Pixel(target, px, py), 0xFF00FFu);
        EXPECT_EQ(drawtest::Pixel(target, c.originColumn - 1 + 1, c.originRow - 1), 0u);
    }
}

TEST(OverlayPlanes, PlanesThatBreakTheRulesAreLeftOut) {
    if (!drawtest::HaveDcmtk()) GTEST_SKIP() << "DCMTK tools missing";
    struct Case {
        const char* name;
        int rows, columns, bitPosition;
        int dataBytes;  // of Overlay Data; -1 = as rows x columns need
    } cases[] = {
        {"no-bit-position", 16, 16, -1, -1},
        {"larger-than-image", 64, 64, 0, -1},
        {"data-too-short", 32, 32, 0, 8},
    };
    const std::string dir = dibtest::TempDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One bit per pixel, rounded up to 16-bit words: 16 x 16 gives 32 bytes. The
        // data-too-short plane would need 128 and gets 8.
        const int bytes = c.dataBytes >= 0 ? c.dataBytes : (c.rows * c.columns + 15) / 16 * 2;
        const std::string raw = dir + "/" + c.name + ".ovl";
        std::vector<char> zeros(size_t(bytes), char(0xFF));
        std::ofstream(raw, std::ios::binary).write(zeros.data(), std::streamsize(zeros.size()));
        const std::string path = drawtest::MakeDicom(dir, c.name,
                                                     drawtest::GrayHeader(32, 32, 16, false) +
                                                         OverlayHeader(c.rows, c.columns, 1, 1, 1, c.bitPosition) +
                                                         "(6000,3000) OW =" + raw + "\n",
                                                     drawtest::Words(std::vector<int>(32 * 32, 5)));
        ASSERT_FALSE(path.empty());
        CDrawImage img;
        // A bad plane does not fail the load: the image opens, only without overlays.
        ASSERT_TRUE(img.Load(path.c_str()));
        EXPECT_EQ(img.OverlayCount(), 0);
    }
}
