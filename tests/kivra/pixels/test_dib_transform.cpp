// Resizing, rotations, flips and bit-count conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "kivra/pixels/dib_test_util.h"
#include "kivra/pixels/Dib.h"
#include "kivra/pixels/DibTransform.h"
#include "platform/win32/winbase.h"
#include "platform/win32/wingdi.h"

using dibtest::TestDib;

namespace {

// A pattern that fits every bit count and differs at every position.
uint32_t Pattern(int bits, int x, int y) {
    // A row step of 7 gives each pixel its own index as long as the picture is at most 7 wide; the
    // turn and flip tests use 5 x 3, where the index goes up to 18. At 8 bits the largest value is
    // then 18 * 11 + 5 = 203, which still fits.
    uint32_t i = uint32_t(x + 7 * y);
    switch (bits) {
    case 1: return (i * 5 + 1) % 3 == 0;
    case 4: return (i * 7 + 3) % 16;
    case 8: return i * 11 + 5;
    case 16: return 60000 - i * 997;
    case 24: return 0x102030u + i * 0x0A0B0Cu;
    default: return 0x80102030u + i * 0x010A0B0Cu;
    }
}

// Where ImageMagick puts each pixel: it transforms an image of pixel indexes.
bool MagickIndexMap(int w, int h, const std::string& op, dibtest::Pnm* map) {
    // Each pixel of the index picture holds x + w * y, so a value i found in the output came from
    // column i % w and row i / w. The picture has 8 bits, so w * h must not exceed 256.
    std::string dir = dibtest::TempDir();
    TestDib index(w, h, 8);
    index.Fill([&](int x, int y) { return x + w * y; });
    dibtest::WritePnm(index, dir + "/index.pgm");
    if (dibtest::Run(std::string(dibtest::kConvert) + " " + dir + "/index.pgm " + op + " " + dir + "/out.pgm") != 0)
        return false;
    return dibtest::ReadPnm(dir + "/out.pgm", map);
}

}  // namespace

TEST(DibTransform, QuarterTurnsAndFlipsMatchImageMagick) {
    // Skipping leaves the whole test, including the in-place flips at the end that do not need
    // ImageMagick.
    if (!dibtest::HaveTool(dibtest::kConvert)) GTEST_SKIP() << "ImageMagick missing";
    // Unequal sides expose a mix-up of width and height, and the odd height gives a middle row.
    const int w = 5, h = 3;
    struct Op {
        const char* magick;
        bool swaps;
        std::function<void(TestDib&, TestDib&)> run;
    };
    // The flag of DibRotate90 is TRUE for a clockwise turn. ImageMagick's -flip swaps top and
    // bottom, while -flop swaps left and right.
    const Op ops[] = {
        {"-rotate 90", true,
         [](TestDib& s, TestDib& d) { EXPECT_EQ(DibRotate90(d.info(), d.bits(), s.info(), s.bits(), TRUE), 1); }},
        {"-rotate 270", true,
         [](TestDib& s, TestDib& d) { EXPECT_EQ(DibRotate90(d.info(), d.bits(), s.info(), s.bits(), FALSE), 1); }},
        {"-flip", false, [](TestDib& s, TestDib& d) { DibFlipVertical(d.info(), d.bits(), s.info(), s.bits()); }},
        {"-flop", false, [](TestDib& s, TestDib& d) { DibFlipHorizontal(d.info(), d.bits(), s.info(), s.bits()); }},
    };
    for (const Op& op : ops) {
        dibtest::Pnm map;
        ASSERT_TRUE(MagickIndexMap(w, h, op.magick, &map)) << op.magick;
        for (int bits : {1, 4, 8, 16, 24, 32}) {
            SCOPED_TRACE(testing::Message() << op.magick << " bits " << bits);
            TestDib src(w, h, bits);
            src.Fill([&](int x, int y) { return Pattern(bits, x, y); });
            TestDib dst(op.swaps ? h : w, op.swaps ? w : h, bits);
            ASSERT_EQ(map.width, dst.width());
            op.run(src, dst);
            for (int y = 0; y < dst.height(); ++y)
                for (int x = 0; x < dst.width(); ++x) {
                    // For the clockwise turn, output (0, 0) is the source's bottom-left pixel: i =
                    // 10, so column 10 % 5 = 0 and row 10 / 5 = 2.
                    int i = int(map.At(x, y));
                    ASSERT_EQ(dst.Get(x, y), Pattern(bits, i % w, i / w)) << x << "," << y;
                }
            EXPECT_TRUE(dst.PaddingIntact());
        }
    }

    // In place: the flips give the same pictures, and a middle row stays.
    for (int bits : {4, 24}) {
        TestDib a(w, h, bits), b(w, h, bits), v(w, h, bits), hz(w, h, bits);
        a.Fill([&](int x, int y) { return Pattern(bits, x, y); });
        b.Fill([&](int x, int y) { return Pattern(bits, x, y); });
        // The flips into separate pictures must run first, because the next call overwrites its
        // own source.
        DibFlipVertical(v.info(), v.bits(), a.info(), a.bits());
        DibFlipVertical(a.info(), a.bits(), a.info(), a.bits());
        DibFlipHorizontal(hz.info(), hz.bits(), b.info(), b.bits());
        DibFlipHorizontal(b.info(), b.bits(), b.info(), b.bits());
        EXPECT_EQ(a.block(), v.block());
        EXPECT_EQ(b.block(), hz.block());
        EXPECT_EQ(a.Get(2, 1), Pattern(bits, 2, 1));
    }
}

TEST(DibTransform, AnyAngleRotation) {
    TestDib src(5, 3, 24);
    src.Fill([](int x, int y) { return Pattern(24, x, y); });

    // Zero radians: a copy of the same size.
    HGLOBAL g = DibRotate(src.info(), src.bits(), 0.0, RGB(255, 0, 0));
    ASSERT_NE(g, 0u);
    auto* info = static_cast<BITMAPINFO*>(GlobalLock(g));
    int reason = -1;
    // Prints the reason code from DibCompare if the unturned picture differs from the source.
    EXPECT_EQ(DibCompare(info, DibBits(info), src.info(), src.bits(), &reason, nullptr, nullptr), 1) << reason;
    GlobalUnlock(g);
    GlobalFree(g);

    // 30 degrees: the bounding box of the turned picture; uncovered corners get
    // the background; a positive angle turns counter-clockwise, so the top-left
    // source pixel ends up on the left edge, below the top.
    const double a = 3.14159265359 / 6;
    g = DibRotate(src.info(), src.bits(), a, RGB(255, 0, 0));
    ASSERT_NE(g, 0u);
    info = static_cast<BITMAPINFO*>(GlobalLock(g));
    // 5 * 0.866 + 3 * 0.5 = 5.83 rounds up to 6, and the height 3 * 0.866 + 5 * 0.5 = 5.10 also
    // becomes 6.
    EXPECT_EQ(info->bmiHeader.biWidth, int(std::ceil(5 * std::cos(a) + 3 * std::sin(a))));
    EXPECT_EQ(info->bmiHeader.biHeight, int(std::ceil(3 * std::cos(a) + 5 * std::sin(a))));
    EXPECT_EQ(DibGetPixel(info, DibBits(info), 0, 0), RGB(255, 0, 0));
    DWORD topLeft = RGB(0x10, 0x20, 0x30);
    bool onLeftEdge = false;
    // Starts at row 1 because the corner was just shown to be background. Any match on the edge is
    // enough, so the test does not fix the exact row.
    for (int y = 1; y < info->bmiHeader.biHeight; ++y) onLeftEdge |= DibGetPixel(info, DibBits(info), 0, y) == topLeft;
    EXPECT_TRUE(onLeftEdge);
    GlobalUnlock(g);
    GlobalFree(g);

    // 8-bit fill: the first colour-table entry equal to the background.
    TestDib g8(4, 4, 8);
    // The picture holds only index 9, so a corner that reads as grey 17 must come from the
    // background fill.
    g8.Fill([](int, int) { return 9; });
    g = DibRotate(g8.info(), g8.bits(), a, RGB(17, 17, 17));
    ASSERT_NE(g, 0u);
    info = static_cast<BITMAPINFO*>(GlobalLock(g));
    EXPECT_EQ(DibGetPixel(info, DibBits(info), 0, 0), RGB(17, 17, 17));
    GlobalUnlock(g);
    GlobalFree(g);

    // A top-down source is refused with a zero handle, so there is nothing to free.
    TestDib topDown(4, 4, 8, true);
    EXPECT_EQ(DibRotate(topDown.info(), topDown.bits(), a, 0), 0u);

    // A line 100000 pixels long turned 45 degrees needs 20 GB: refused, as a
    // block that large is, rather than a block of its size wrapped to 32 bits.
    TestDib line(1, 100000, 32);
    EXPECT_EQ(DibRotate(line.info(), line.bits(), 3.14159265359 / 4, 0), 0u);
    // 70000 * 70000 * 4 is 19.6 billion bytes; cut to 32 bits it would be 2420130816, a plausible
    // but far too small block.
    EXPECT_EQ(DibCreateGlobal(70000, 70000, 32), 0u);
    // A negative height means top-down, so the size must come from its magnitude. The product,
    // 1.6e19 bytes, fits an unsigned 64-bit number but not a signed one.
    EXPECT_EQ(DibCreateGlobal(2000000000, -2000000000, 32), 0u);
    BITMAPINFO huge{};
    DibInitHeader(&huge.bmiHeader, 2000000000, 2000000000, 32);
    EXPECT_EQ(DibImageSize(&huge), 0xFFFFFFFFu);  // the most the field holds, not a wrapped size
    void* bits = nullptr;
    EXPECT_EQ(CreateDIBSection(0, &huge, DIB_RGB_COLORS, &bits, 0, 0), HBITMAP(0));
}

TEST(DibTransform, NearestNeighbourStepping) {
    struct Case {
        int srcW, dstW;
        std::vector<uint32_t> picks;
    };
    // The ends of the source map to the ends of the destination and positions between them round
    // to the nearest, halves upwards. For 3 to 5, column 1 falls on 1 * 2 / 4 = 0.5 and picks
    // source column 1.
    const Case cases[] = {
        {4, 2, {0, 3}}, {2, 4, {0, 0, 1, 1}}, {3, 5, {0, 1, 1, 2, 2}}, {5, 1, {0}}, {1, 3, {0, 0, 0}}};
    for (const Case& c : cases) {
        TestDib src(c.srcW, 2, 8), dst(c.dstW, 1, 8);
        src.Fill([](int x, int) { return x; });
        // A one-pixel destination ends after its single copy.
        DibStretch(dst.info(), dst.bits(), src.info(), src.bits(), 0, 0, c.srcW - 1, 1, 0, 0, c.dstW - 1, 0);
        for (int x = 0; x < c.dstW; ++x) EXPECT_EQ(dst.Get(x, 0), c.picks[size_t(x)]) << c.srcW << "->" << c.dstW;
        EXPECT_TRUE(dst.PaddingIntact());
    }
    // Sub-byte rows.
    TestDib s4(3, 1, 4), d4(5, 1, 4);
    s4.Fill([](int x, int) { return x + 1; });
    // The bounds are inclusive: destination columns 0 to 4 from source columns 0 to 2. The picks
    // are 0, 1, 1, 2, 2 as in the 3 to 5 case above, now with two pixels to a byte.
    DibStretchRow(d4.info(), d4.bits(), s4.info(), s4.bits(), 0, 4, 0, 2, 0, 0);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(d4.Get(x, 0), uint32_t(1 + (x + 1) / 2));
    EXPECT_TRUE(d4.PaddingIntact());

    // The box to fit into, the source size, and the size expected back.
    struct Fit {
        int w, h, sw, sh, ow, oh;
    };
    // The source proportions are kept inside the box, but neither side drops below 2: 1000 x 1 in
    // a 10 x 10 box would be 0.01 high and becomes 2, and a 1 x 1 box grows to 2 x 2.
    for (Fit f : {Fit{400, 400, 1000, 500, 400, 200}, Fit{10, 10, 1000, 1, 10, 2}, Fit{64, 64, 100, 50, 64, 32},
                  Fit{30, 20, 30, 20, 30, 20}, Fit{1, 1, 7, 3, 2, 2}}) {
        int w = f.w, h = f.h;
        FitSize(&w, &h, f.sw, f.sh);
        EXPECT_EQ(w, f.ow);
        EXPECT_EQ(h, f.oh);
    }
}

TEST(DibTransform, ResampleSectionsAndGlobals) {
    TestDib src(100, 50, 8);
    // Values start at 1, so a zero in the result can only be the border around the picture. The
    // last pixel, (99, 49), holds 1 + 148 = 149.
    src.Fill([](int x, int y) { return 1 + (x + y) % 200; });
    HBITMAP bm = DibResample(src.info(), src.bits(), 64, 64, TRUE);
    ASSERT_NE(bm, 0u);
    DIBSECTION ds{};
    ASSERT_EQ(GetObject(bm, sizeof(ds), &ds), int(sizeof(ds)));
    EXPECT_EQ(ds.dsBmih.biWidth, 64);
    EXPECT_EQ(ds.dsBmih.biHeight, 64);
    BITMAPINFO* info = DibInfoFromBitmap(bm);
    ASSERT_NE(info, nullptr);
    void* bits = ds.dsBm.bmBits.get();
    ASSERT_NE(bits, nullptr);
    // 100 x 50 scaled into 64 x 64 keeps its proportions and becomes 64 x 32, centred with (64 -
    // 32) / 2 = 16 empty rows above and below. These four rows are the outer and inner edges of
    // both bands.
    for (int y : {0, 15, 48, 63}) EXPECT_EQ(DibGetPixel(info, bits, 10, y), 0u) << y;
    EXPECT_EQ(DibGetPixel(info, bits, 0, 16) & 0xFF, 1u);     // source (0, 0)
    EXPECT_EQ(DibGetPixel(info, bits, 63, 47) & 0xFF, 149u);  // source (99, 49)
    DibFree(info);
    DeleteObject(bm);

    HGLOBAL g = DibResampleToGlobal(src.info(), src.bits(), 7, 3);
    ASSERT_NE(g, 0u);
    auto* gi = static_cast<BITMAPINFO*>(GlobalLock(g));
    EXPECT_EQ(gi->bmiHeader.biWidth, 7);
    // This variant fills the requested 7 x 3 exactly, without bands, so its last pixel is the last
    // source pixel.
    EXPECT_EQ(DibGetPixel(gi, DibBits(gi), 6, 2) & 0xFF, 149u);
    GlobalUnlock(g);
    GlobalFree(g);
}

// A size no section may hold (over 1 GiB of pixels) fails and leaves nothing
// behind: the header made for the section goes too (the leak check of the
// sanitizer build sees it).
TEST(DibTransform, ResampleBeyondASectionFailsCleanly) {
    TestDib src(100, 50, 24);
    // 30000 pixels of 3 bytes in 30000 rows make 2.7 billion bytes.
    EXPECT_EQ(DibResample(src.info(), src.bits(), 30000, 30000, TRUE), 0u);
    EXPECT_EQ(DibResampleSection(src.info(), src.bits(), 30000, 30000), 0u);
}

TEST(DibTransform, BitCountConversions) {
    TestDib pal(3, 2, 8), rgb(3, 2, 24), gray(3, 2, 8), wide(3, 2, 16);
    // RGBQUAD stores blue first, so this entry is blue 10, green 20, red 30, which reads back as
    // 0x1E140A; the next one is pure blue.
    pal.table()[1] = RGBQUAD{10, 20, 30, 0};
    pal.table()[2] = RGBQUAD{255, 0, 0, 0};
    pal.Fill([](int x, int) { return x; });
    EXPECT_EQ(DibConvertBitCount(rgb.info(), rgb.bits(), pal.info(), pal.bits(), 24), 1);
    EXPECT_EQ(rgb.Get(1, 0), 0x1E140Au);
    EXPECT_EQ(rgb.Get(2, 1), 0x0000FFu);
    EXPECT_EQ(DibConvertBitCount(gray.info(), gray.bits(), pal.info(), pal.bits(), 8), 1);
    // Going to 8 bits applies the luminance weights to the palette colour: pure blue gives 28 *
    // 255 >> 8 = 27.
    EXPECT_EQ(gray.Get(2, 0), uint32_t(28 * 255 >> 8));
    EXPECT_EQ(DibConvertBitCount(wide.info(), wide.bits(), pal.info(), pal.bits(), 16), 1);
    // Widening to 16 bits carries the palette index over, not the colour behind it.
    EXPECT_EQ(wide.Get(2, 1), 2u);
    TestDib back(3, 2, 8);
    // There is no conversion from 16 to 8 bits, and the call reports it with 0; the same
    // destination then serves the 24-bit source.
    EXPECT_EQ(DibConvertBitCount(back.info(), back.bits(), wide.info(), wide.bits(), 8), 0);
    EXPECT_EQ(DibConvertBitCount(back.info(), back.bits(), rgb.info(), rgb.bits(), 8), 1);
    // 2310 + 3020 + 280 = 5610, and 5610 >> 8 = 21. The weights add up to 256, so white stays 255.
    EXPECT_EQ(back.Get(1, 0), uint32_t((77 * 30 + 151 * 20 + 28 * 10) >> 8));
    for (TestDib* d : {&rgb, &gray, &wide, &back}) EXPECT_TRUE(d->PaddingIntact());

    TestDib c32(3, 2, 32);
    DibGrayscaleRgb(c32.info(), c32.bits(), rgb.info(), rgb.bits());
    uint32_t l = (77 * 30 + 151 * 20 + 28 * 10) >> 8;
    // Get returns the whole 32-bit pixel, so this also demands a zero fourth byte: the expected
    // value is 0x00151515.
    EXPECT_EQ(c32.Get(1, 0), l | (l << 8) | (l << 16));
}
