// Packed DIB layout, rectangles, pixel reads, comparison and YCbCr conversion.
#include <gtest/gtest.h>

#include "kivra/pixels/dib_test_util.h"
#include "kivra/pixels/Dib.h"
#include "platform/win32/winbase.h"

using dibtest::TestDib;

TEST(DibLayout, SizesFollowTheHeader) {
    struct Case {
        UINT in, rounded;
    };
    // Each depth goes up to the next supported one: 17 becomes 24, 33 becomes 48 and 49 becomes
    // 64. Even 0 gives the smallest depth, 1.
    for (Case c : {Case{0, 1}, {1, 1}, {2, 4}, {5, 8}, {12, 16}, {17, 24}, {24, 24}, {32, 32}, {33, 48}, {49, 64}})
        EXPECT_EQ(DibRoundBitCount(c.in), c.rounded) << c.in;

    // Asks for 2 bits and gets 4, so the table has 16 grays in steps of 17 and takes 64 bytes.
    BITMAPINFO* info = DibCreateInfo(10, 10, 2);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->bmiHeader.biBitCount, 4);
    EXPECT_EQ(DibColorCount(info), 16u);
    EXPECT_EQ(DibColorTable(info)[15].rgbRed, 255);
    EXPECT_EQ(DibColorTable(info)[1].rgbGreen, 17);
    // Ten 4-bit pixels are 40 bits, or 5 bytes, padded to 8; ten such rows give the 80 bytes
    // below.
    EXPECT_EQ(DibStride(info), 8);
    EXPECT_EQ(DibInfoSize(info), 40u + 64u);
    EXPECT_EQ(DibImageSize(info), 80u);
    // Negative because the rows are stored bottom-up: the next row down in the picture lies 8
    // bytes earlier in memory.
    EXPECT_EQ(DibRowStep(info), -8);
    DibFree(info);

    // Bit-field masks sit between the header and the colours.
    const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    info = DibCreateInfoEx(7, 3, 16, nullptr, 0, masks);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->bmiHeader.biCompression, BI_BITFIELDS);
    EXPECT_EQ(DibMasksOrNull(info)[1], 0x07E0u);
    // The 40-byte header plus three 4-byte masks. A 16-bit image has no colour table to add.
    EXPECT_EQ(DibInfoSize(info), 52u);
    EXPECT_EQ(DibStride(info), 16);
    DibFree(info);
}

TEST(DibPixels, ReadsEveryBitCountFromTheTop) {
    TestDib d4(3, 2, 4);
    // The nibbles 1, 2 and 3 are the three pixels. Through the gray table they become 17, 34 and
    // 51.
    d4.row(0)[0] = 0x12;
    d4.row(0)[1] = 0x3F;  // low nibble is padding
    EXPECT_EQ(DibGetPixel(d4.info(), d4.bits(), 0, 0), RGB(17, 17, 17));
    EXPECT_EQ(DibGetPixel(d4.info(), d4.bits(), 1, 0), RGB(34, 34, 34));
    EXPECT_EQ(DibGetPixel(d4.info(), d4.bits(), 2, 0), RGB(51, 51, 51));
    // The padding nibble at x = 3 holds 15, which the table would show as white. The width has to
    // be checked before the read for this to return 0.
    EXPECT_EQ(DibGetPixel(d4.info(), d4.bits(), 3, 0), 0u);  // outside

    TestDib d8(4, 2, 8);
    // With only 16 entries in use, the stored index 200 is limited to the last one, 15. Its
    // blue-green-red order 3, 2, 1 comes back as RGB(1, 2, 3).
    d8.info()->bmiHeader.biClrUsed = 16;
    d8.table()[15] = RGBQUAD{3, 2, 1, 0};
    d8.Set(1, 1, 200);
    EXPECT_EQ(DibGetPixel(d8.info(), d8.bits(), 1, 1), RGB(1, 2, 3));  // entry 15

    TestDib d24(2, 2, 24), d32(2, 2, 32);
    BYTE p24[3] = {10, 20, 30}, p32[4] = {10, 20, 30, 0};
    std::memcpy(d24.row(1) + 3, p24, 3);
    std::memcpy(d32.row(1) + 4, p32, 4);
    EXPECT_EQ(DibGetPixel(d24.info(), d24.bits(), 1, 1), RGB(30, 20, 10));
    // A 32-bit pixel comes back as its stored word with red at 0xFF0000, whereas the 24-bit read
    // above returns a COLORREF with red in the low byte.
    EXPECT_EQ(DibGetPixel(d32.info(), d32.bits(), 1, 1), 0x001E140Au);

    // Runs are clipped at both ends; colour runs come back as luminance.
    TestDib run(8, 1, 24);
    run.Fill([](int x, int) { return x == 0 ? 0xFF0000 : 0x000000FF; });
    BYTE out[16];
    // The run asks for columns -3 to 6; 0 to 6 exist, so 7 values come back and out[0] belongs to
    // column 0.
    EXPECT_EQ(DibReadRun(run.info(), run.bits(), -3, 0, 10, out), 7);
    // Red weighs 77 / 256 and blue 28 / 256, rounded down: 76 and 27.
    EXPECT_EQ(out[0], 77 * 255 / 256);
    EXPECT_EQ(out[1], 28 * 255 / 256);
    EXPECT_EQ(DibReadRun(run.info(), run.bits(), 6, 0, 10, out), 2);
    EXPECT_EQ(DibReadRun(run.info(), run.bits(), -10, 0, 10, out), 0);
    // Row 1 lies below an image one row high, so nothing is read.
    EXPECT_EQ(DibReadRun(run.info(), run.bits(), 0, 1, 4, out), 0);
}

TEST(DibRects, RoiIsNormalisedAndClipped) {
    TestDib d(30, 20, 8);
    RECT r;
    // Both pairs of edges are swapped. Sorting gives {10, 5, 50, 40}, and clipping to 30 x 20 then
    // cuts the right and bottom edges.
    RECT in{50, 40, 10, 5};
    EXPECT_TRUE(DibRoi(d.info(), &r, &in));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.right, 30);
    EXPECT_EQ(r.bottom, 20);
    RECT outside{31, 0, 40, 5};
    EXPECT_FALSE(DibRoi(d.info(), &r, &outside));
    // No rectangle means the whole image.
    EXPECT_TRUE(DibRoi(d.info(), &r, nullptr));
    EXPECT_EQ(r.right, 30);
}

// Copy, paste, fill and replace write the ROI's pixels and nothing else.
TEST(DibRects, CopyPasteFillAndReplaceKeepPadding) {
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        TestDib src(7, 5, bits), dst(7, 5, bits);
        // 32 bits are handled apart because shifting a 32-bit value by 32 is undefined.
        uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
        src.Fill([&](int x, int y) { return uint32_t(x * 37 + y * 101 + 1) & mask; });
        // At 1 bit, columns 2 to 5 lie inside a single byte, so a copy has to keep the bits on
        // both sides of them.
        RECT roi{2, 1, 6, 4};
        DibCopyRect(dst.info(), dst.bits(), src.info(), src.bits(), &roi);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                bool in = x >= 2 && x < 6 && y >= 1 && y < 4;
                ASSERT_EQ(dst.Get(x, y), in ? src.Get(x, y) : 0u) << x << "," << y;
            }
        EXPECT_TRUE(dst.PaddingIntact());

        // Paste at the far corner: the part that does not fit is cut off.
        TestDib pasted(7, 5, bits);
        // The whole 7 x 5 source is pasted at (5, 3), where only 2 x 2 pixels fit.
        DibPasteRect(pasted.info(), pasted.bits(), 5, 3, src.info(), src.bits(), nullptr);
        EXPECT_EQ(pasted.Get(5, 3), src.Get(0, 0));
        EXPECT_EQ(pasted.Get(6, 4), src.Get(1, 1));
        EXPECT_EQ(pasted.Get(4, 3), 0u);
        EXPECT_TRUE(pasted.PaddingIntact());

        // Outside bands: everything but the rectangle.
        TestDib outside(7, 5, bits);
        DibCopyOutsideRect(outside.info(), outside.bits(), src.info(), src.bits(), &roi);
        EXPECT_EQ(outside.Get(3, 2), 0u);
        EXPECT_EQ(outside.Get(6, 2), src.Get(6, 2));
        EXPECT_EQ(outside.Get(3, 0), src.Get(3, 0));
        EXPECT_TRUE(outside.PaddingIntact());

        if (bits >= 8) {
            // The functions take 24-bit colours as COLORREF, while Get returns 0xRRGGBB. RGB(1, 2,
            // 3) is therefore read back as 0x010203, and other depths compare the raw value.
            DWORD value = bits == 24 ? RGB(1, 2, 3) : (0x01020304u & mask);
            DibFillRect(dst.info(), dst.bits(), &roi, value);
            uint32_t stored = bits == 24 ? 0x010203u : value;
            EXPECT_EQ(dst.Get(2, 1), stored);
            EXPECT_EQ(dst.Get(1, 1), 0u);
            // The new value comes before the old one. Point (5, 3) is the last corner of the
            // filled rectangle, so its change shows that the replacement reached the end of the
            // ROI.
            DibReplaceValue(dst.info(), dst.bits(), nullptr, bits == 24 ? RGB(9, 9, 9) : 9, value);
            EXPECT_EQ(dst.Get(5, 3), bits == 24 ? 0x090909u : 9u);
            EXPECT_TRUE(dst.PaddingIntact());
        }
    }
}

TEST(DibRects, CropToGlobalKeepsFormat) {
    TestDib src(9, 6, 8);
    src.Fill([](int x, int y) { return x + 10 * y; });
    // Makes one entry differ from the gray ramp, so a crop that built a fresh table instead of
    // copying this one would be noticed.
    src.table()[3].rgbRed = 77;
    RECT roi{2, 1, 7, 4};
    HGLOBAL mem = DibCropToGlobal(src.info(), src.bits(), &roi);
    ASSERT_NE(mem, 0u);
    auto* info = static_cast<BITMAPINFO*>(GlobalLock(mem));
    EXPECT_EQ(info->bmiHeader.biWidth, 5);
    EXPECT_EQ(info->bmiHeader.biHeight, 3);
    EXPECT_EQ(DibColorTable(info)[3].rgbRed, 77);
    // The crop starts at source pixel (2, 1), whose value is 2 + 10 = 12.
    EXPECT_EQ(DibGetPixel(info, DibBits(info), 0, 0), RGB(12, 12, 12));
    BYTE run[5];
    ASSERT_EQ(DibReadRun(info, DibBits(info), 0, 2, 5, run), 5);
    // Row 2 of the crop is row 3 of the source, hence the 30; its columns run from 2 to 6.
    EXPECT_EQ(run[0], 2 + 30);
    EXPECT_EQ(run[4], 6 + 30);
    // The block belongs to the caller, who frees it after the last read through info.
    GlobalUnlock(mem);
    GlobalFree(mem);
}

TEST(DibCompare, ReportsTheFirstDifference) {
    TestDib a(10, 10, 8), b(10, 10, 8), tall(10, 11, 8);
    int reason = -1, x = -1, y = -1;
    EXPECT_EQ(DibCompare(a.info(), a.bits(), b.info(), b.bits(), &reason, &x, &y), 1);
    EXPECT_EQ(reason, 0);
    EXPECT_EQ(DibCompare(a.info(), a.bits(), tall.info(), tall.bits(), &reason, &x, &y), 0);
    EXPECT_EQ(reason, 2);
    b.table()[7].rgbBlue = 1;
    EXPECT_EQ(DibCompare(a.info(), a.bits(), b.info(), b.bits(), &reason, &x, &y), 0);
    EXPECT_EQ(reason, 5);
    // Restores the entry's original value, so the next comparison gets past the colour table to
    // the pixels.
    b.table()[7].rgbBlue = 7;
    b.Set(4, 2, 99);
    // This second difference lies lower in the picture but earlier in memory. Reporting (4, 2)
    // shows that the search runs from the top row down.
    b.Set(1, 8, 99);
    EXPECT_EQ(DibCompare(a.info(), a.bits(), b.info(), b.bits(), &reason, &x, &y), 0);
    EXPECT_EQ(reason, 6);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 2);

    // Padding nibbles and bytes take no part; a different compression overrides size.
    TestDib n1(3, 2, 4), n2(3, 2, 4);
    // A row of three 4-bit pixels ends in the middle of its second byte; only the unused low
    // nibble changes here.
    n2.row(1)[1] = BYTE((n2.row(1)[1] & 0xF0) | 0x0C);
    EXPECT_EQ(DibCompare(n1.info(), n1.bits(), n2.info(), n2.bits(), &reason, &x, &y), 1);
    TestDib c1(3, 2, 16), c2(4, 2, 16);
    // Width and compression now both differ, and reason 4 must win over the size reason 2 seen
    // above.
    c2.info()->bmiHeader.biCompression = BI_BITFIELDS;
    EXPECT_EQ(DibCompare(c1.info(), c1.bits(), c2.info(), c2.bits(), &reason, &x, &y), 0);
    EXPECT_EQ(reason, 4);
}

TEST(DibColour, YbrToRgbAndPaletteTests) {
    struct Case {
        BYTE y, cb, cr;
        uint32_t rgb;
    };
    // For 0, 0, 0 red and blue fall below zero and are clamped, while green is 0.344 * 128 + 0.714
    // * 128, about 135 or 0x87. For 255, 255, 255 red and blue are clamped at the top and green
    // comes to about 121, 0x79.
    const Case cases[] = {{128, 128, 128, 0x808080}, {0, 0, 0, 0x008700}, {255, 255, 255, 0xFF79FF}};
    TestDib d(3, 1, 24);
    // Y goes where red is stored, Cb where green is and Cr where blue is; the conversion works in
    // place.
    for (int i = 0; i < 3; ++i) d.Set(i, 0, (uint32_t(cases[i].y) << 16) | (uint32_t(cases[i].cb) << 8) | cases[i].cr);
    DibYbrToRgb(d.info(), d.bits());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(d.Get(i, 0), cases[i].rgb) << i;
    EXPECT_TRUE(d.PaddingIntact());

    TestDib g(2, 2, 8);
    EXPECT_TRUE(DibIsGrayPalette(g.info()));
    EXPECT_FALSE(DibIsInverseGrayPalette(g.info()));
    for (int i = 0; i < 256; ++i) g.table()[i] = RGBQUAD{BYTE(255 - i), BYTE(255 - i), BYTE(255 - i), 0};
    EXPECT_TRUE(DibIsInverseGrayPalette(g.info()));
    g.info()->bmiHeader.biClrUsed = 16;  // a short table is not a full ramp
    EXPECT_FALSE(DibIsInverseGrayPalette(g.info()));
    // 0 means that the full table of 256 entries is in use, so entry 200 counts again.
    g.info()->bmiHeader.biClrUsed = 0;
    // Red 250 is much closer to pure red than the grays around it, so the search must return this
    // index.
    g.table()[200] = RGBQUAD{0, 0, 250, 0};
    EXPECT_EQ(DibNearestColorIndex(g.info(), RGB(255, 0, 0)), 200);
    // A 24-bit image has no table to search, hence -1. The temporary lives until the end of the
    // statement, so its header stays valid during the call.
    EXPECT_EQ(DibNearestColorIndex(TestDib(1, 1, 24).info(), 0), -1);
}
