// The wand on synthetic images with known regions, and the flood fill's
// matching rules per pixel format.
#include <algorithm>

#include "kivra/overlay/CFill.h"
#include "kivra/overlay/CPolyPosHolder.h"
#include "kivra/overlay/CWandTool.h"
#include "tool_support.h"

using tool_test::MakeImage;
using tool_test::ToolControl;

namespace {

// Clicks the wand on generated images and compares the corner points of the polygon it adds, then
// runs the fill classes directly on small pictures and compares pixel counts. Points are usually
// sorted and turned into one string, so a check does not depend on where the outline starts and a
// failure prints every point. Picture builds the bitmap header and bits that the fills read, and
// it must outlive them because they are given pointers into it.
std::string Str(const std::vector<POINT>& v) {
    std::string s;
    for (POINT p : v) s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return s;
}

// Gives an empty list for null or an object without points of this kind, so an empty result does
// not prove that a polygon exists.
std::vector<POINT> PointsOf(CDrawObj* o) {
    auto* p = dynamic_cast<CPolyPosHolder*>(o);
    std::vector<POINT> out;
    for (int i = 0; p && i < p->GetPointCount(); ++i) {
        POINT q;
        p->GetPoint(q, i);
        out.push_back(q);
    }
    return out;
}

// Orders by x, then y. This drops the order along the outline, so only the set of points is
// compared.
std::vector<POINT> Sorted(std::vector<POINT> v) {
    std::sort(v.begin(), v.end(), [](POINT a, POINT b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    return v;
}

// A top-down picture as text: '#' = value `on`, anything else 0; one byte per pixel.
struct Picture {
    BITMAPINFOHEADER header{};
    std::vector<uint8_t> bits;
    // Needs at least one row, and all rows as long as the first, which sets the width.
    Picture(const std::vector<std::string>& rows, int bitCount, uint32_t on) {
        const int w = int(rows[0].size()), h = int(rows.size());
        const int bpp = bitCount / 8;
        // Bitmap rows are padded to whole 32-bit units: six 8-bit pixels are 48 bits, which take 8
        // bytes.
        const int stride = ((bitCount * w + 31) / 32) * 4;
        header.biSize = sizeof header;
        header.biWidth = w;
        header.biHeight = h;
        header.biPlanes = 1;
        header.biBitCount = WORD(bitCount);
        bits.assign(size_t(stride) * size_t(h), 0);
        // A positive biHeight means the bottom row comes first in memory, so text row y goes to
        // row h - 1 - y. Copying bpp bytes takes the low bytes of the value.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (rows[size_t(y)][size_t(x)] == '#')
                    std::memcpy(&bits[size_t(h - 1 - y) * size_t(stride) + size_t(x * bpp)], &on, size_t(bpp));
    }
};

}  // namespace

TEST(WandTool, RectangleOnABackgroundGivesItsFourCornerPixels) {
    auto image = MakeImage(40, 30, 8, [](int x, int y) { return x >= 10 && x < 20 && y >= 5 && y < 15 ? 200 : 20; });
    ToolControl c;
    c.image = image.get();
    c.tool = c.FindTool(4);
    c.SetZoom(2.0f);
    c.SetPan(0, 0);
    // Drops whatever the zoom and pan setup fired, so that Names() shows only the click's events.
    c.events.clear();
    c.Click(2 * 14 + 1, 2 * 9 + 1);  // image (14, 9) at zoom 2
    ASSERT_EQ(c.Names(), std::vector<std::string>{"NewObject"});
    CDrawObj* polygon = c.LastObject();
    EXPECT_EQ(polygon->GetType(), plkToolPolygon);
    EXPECT_EQ(c.events[0].id, polygon->GetId());
    // The corners are the last pixels inside the region, 19 and 14, not the limits 20 and 15 just
    // beyond it.
    EXPECT_EQ(Str(Sorted(PointsOf(polygon))), "(10,5)(10,14)(19,5)(19,14)");
    EXPECT_EQ(polygon->CPenHolder::GetColor(), c.foreColor);
    EXPECT_FALSE(dynamic_cast<CObjStatusHolder*>(polygon)->IsBeingCreated());
}

TEST(WandTool, ZeroPrecisionAndOddImagesFollowTheirRules) {
    auto gray = MakeImage(8, 8, 8, [](int, int) { return 7; });
    // The two colours differ by 1 in a single channel, the smallest difference there is.
    auto rgb = MakeImage(8, 8, 24, [](int x, int) { return x < 3 ? 0x102030 : 0x102031; });
    auto dot = MakeImage(8, 8, 8, [](int x, int y) { return x == 4 && y == 4 ? 255 : 0; });
    ToolControl c;
    c.tool = c.FindTool(4);
    c.wandPrecision = 0;
    c.image = gray.get();
    c.Click(2, 2);  // gray compares with less than: nothing matches
    ASSERT_EQ(c.Count("NewObject"), 1);
    // An empty match still adds an object, only without points.
    EXPECT_TRUE(PointsOf(c.LastObject()).empty());
    c.image = rgb.get();
    c.Click(1, 1);  // colour compares with at most: exactly the seed's colour
    EXPECT_EQ(Str(Sorted(PointsOf(c.LastObject()))), "(0,0)(0,7)(2,0)(2,7)");
    c.wandPrecision = 30;
    c.image = dot.get();
    c.Click(4, 4);
    EXPECT_EQ(Str(PointsOf(c.LastObject())), "(4,4)");  // a single pixel: one point
    c.Click(60, 60);                                    // outside the image: nothing
    // One object each from the gray, colour and dot images; the click outside added none.
    EXPECT_EQ(c.Count("NewObject"), 3);
}

TEST(WandTool, ImagesBelowEightBitsAndNoImageDoNothing) {
    ToolControl c;
    c.tool = c.FindTool(4);
    // There is no image yet; the second click below hits one with 4 bits per pixel.
    c.Click(2, 2);
    auto four = std::make_unique<CDrawImage>();
    CDibSectionLite section;
    section.Create(8, 8, 4);
    four->SetImageFromSection(section, true, true, nullptr);
    c.image = four.get();
    c.Click(2, 2);
    EXPECT_TRUE(c.events.empty());
    EXPECT_TRUE(c.GetLayer(0).empty());
}

TEST(Fill, FourConnectedOnlyAndReverseSegmentsReachEveryArm) {
    struct Case {
        std::vector<std::string> rows;
        POINT seed;
        int32_t count;
    };
    const Case cases[] = {
        // Two squares touching at a corner stay apart.
        {{"##....", "##....", "..##..", "..##.."}, {0, 0}, 4},
        // An arch entered from the bottom of its left arm; the inner arch is apart.
        {{"#######", "#.....#", "#.###.#", "#.#.#.#", "#.#.#.#"}, {0, 4}, 7 + 4 + 4},
        // A comb whose teeth hang from the bar: reached walking back down.
        {{"#########", "#.#.#.#.#", "#.#.#.#.#"}, {4, 0}, 9 + 2 * 5},
    };
    for (const Case& k : cases) {
        // Set pixels are 200 and the others 0, far beyond the tolerance of 30, so only the shape
        // decides what is filled.
        Picture pic(k.rows, 8, 200);
        CFillGray fill(&pic.header, pic.bits.data(), 30);
        EXPECT_EQ(fill.Fill(k.seed.x, k.seed.y), k.count) << k.rows[0];
        // The run lengths must add up to the count, which fails if a pixel is missing from the
        // runs or lies in two of them.
        int32_t runPixels = 0;
        for (const CScanline& s : fill.GetRuns()) runPixels += s.length;
        EXPECT_EQ(runPixels, k.count);
    }
}

TEST(Fill, SixteenBitValuesAreReadSignedOrUnsigned) {
    struct Case {
        bool isSigned;
        uint16_t a, b;
        int32_t tolerance;
        int32_t count;
    };
    const Case cases[] = {{true, 0xFFFF, 1, 3, 2},   // -1 and 1: 2 apart
                          {true, 0xFFFF, 1, 2, 1},   // less than, not at most
                          {false, 0xFFFF, 1, 3, 1},  // 65535 and 1: 65534 apart
                          {false, 0xFFFF, 1, 65535, 2}};
    for (const Case& k : cases) {
        Picture pic({"#."}, 16, k.a);
        // Picture leaves the second pixel at 0; its two bytes start at offset 2 and are replaced
        // by b.
        std::memcpy(&pic.bits[2], &k.b, 2);
        CFillGray16 fill(&pic.header, pic.bits.data(), k.tolerance, k.isSigned);
        // The last case completes the rule: a distance of 65534 is less than 65535, so both pixels
        // match.
        EXPECT_EQ(fill.Fill(0, 0), k.count) << k.isSigned << " " << k.tolerance;
    }
}

TEST(Fill, PaletteComparesTheColoursOfTheEntries) {
    struct Block {
        BITMAPINFOHEADER header{};
        RGBQUAD colours[256]{};
    } block;
    // The seed pixel has index 1 and the other three index 0, so comparing indices would not show
    // how close the colours are.
    Picture pic({"#..."}, 8, 1);
    block.header = pic.header;
    block.colours[0] = RGBQUAD{10, 10, 10, 0};
    block.colours[1] = RGBQUAD{12, 10, 10, 0};  // index differs, colour close
    // The entries differ by 12 - 10 = 2 in one channel. A tolerance of 2 accepts that, so the
    // comparison is at most, and all four pixels fill.
    CFillPalette close(&block.header, pic.bits.data(), 2, block.colours);
    EXPECT_EQ(close.Fill(0, 0), 4);
    // With a tolerance of 1 the same difference is too large, and only the seed remains.
    CFillPalette strict(&block.header, pic.bits.data(), 1, block.colours);
    EXPECT_EQ(strict.Fill(0, 0), 1);
}
