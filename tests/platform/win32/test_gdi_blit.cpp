// Mapping modes and block transfers.
#include "gdi_util.h"

using namespace gdi_test;

TEST(GdiMapping, IsotropicKeepsUnitsSquareAndRoundTrips) {
    Canvas c(100, 100);
    EXPECT_EQ(SetMapMode(c.dc, MM_ISOTROPIC), MM_TEXT);
    // Set the window extent before the viewport extent: in MM_ISOTROPIC the viewport is adjusted
    // against the window extent in force at that moment.
    SetWindowExtEx(c.dc, 1000, 1000, nullptr);
    // The requested scales are 500 / 1000 = 0.5 across and 300 / 1000 = 0.3 down. Isotropic mode
    // uses 0.3 for both, so the width becomes 300, and the negative height keeps y pointing up.
    SetViewportExtEx(c.dc, 500, -300, nullptr);
    SIZE v;
    GetViewportExtEx(c.dc, &v);
    // The larger axis shrinks to the smaller scale, keeping its sign.
    EXPECT_EQ(v.cx, 300);
    EXPECT_EQ(v.cy, -300);
    SetViewportOrgEx(c.dc, 50, 200, nullptr);
    // With the origin at (50, 200), x maps to 50 + 0.3x and y to 200 - 0.3y. So (100, 100) becomes
    // (80, 170), and (2, -2) becomes (50.6, 200.6), rounded to (51, 201).
    POINT p[] = {{100, 100}, {-200, 0}, {1, 2}, {2, -2}};
    LPtoDP(c.dc, p, 4);
    EXPECT_EQ(p[0].x, 80);
    EXPECT_EQ(p[0].y, 170);
    EXPECT_EQ(p[1].x, -10);
    EXPECT_EQ(p[1].y, 200);
    EXPECT_EQ(p[2].x, 50);   // 50.3 rounds down
    EXPECT_EQ(p[2].y, 199);  // 199.4
    EXPECT_EQ(p[3].x, 51);   // 50.6 rounds up
    EXPECT_EQ(p[3].y, 201);
    // Device points at whole logical multiples come back exactly.
    for (int x = -300; x <= 300; x += 10) {
        // Ten logical units are exactly 3 device pixels, so steps of 10 land on whole pixels and
        // the way back has no rounding to lose. Both logical coordinates must come out as x.
        POINT q{x * 3 / 10 + 50, 200 - x * 3 / 10};
        DPtoLP(c.dc, &q, 1);
        EXPECT_EQ(q.x, x);
        EXPECT_EQ(q.y, x);
    }
    // Extents are only taken in the scalable modes.
    SetMapMode(c.dc, MM_TEXT);
    // In MM_TEXT the call reports success but changes nothing; the extent read back is still 1.
    EXPECT_TRUE(SetWindowExtEx(c.dc, 7, 7, nullptr));
    SIZE w;
    GetWindowExtEx(c.dc, &w);
    EXPECT_EQ(w.cx, 1);
    SetMapMode(c.dc, MM_ANISOTROPIC);
    // A zero window extent would be a division by zero in the logical-to-device scale, so it is
    // refused even in a scalable mode.
    EXPECT_FALSE(SetWindowExtEx(c.dc, 0, 5, nullptr));
}

TEST(GdiMapping, DrawingFollowsTheMapping) {
    Canvas c(12, 12);
    SetMapMode(c.dc, MM_ISOTROPIC);
    SetWindowExtEx(c.dc, 20, 20, nullptr);
    SetViewportExtEx(c.dc, 10, 10, nullptr);
    // Device position is (logical + 4) / 2: the origin shift moves logical 0 to device 2, and the
    // extents halve the size.
    SetWindowOrgEx(c.dc, -4, -4, nullptr);
    // Without an outline, Rectangle leaves out one more column and row at the right and bottom.
    // The fill covers columns 2 to 6 and rows 2 to 4, so (6, 4) is black and (7, 4) is not.
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    Rectangle(c.dc, 0, 0, 12, 8);  // device 2,2 .. 8,6 minus the null-pen pixel
    EXPECT_EQ(c.Px(2, 2), kBlack);
    EXPECT_EQ(c.Px(6, 4), kBlack);
    EXPECT_EQ(c.Px(7, 4), kWhite);
    EXPECT_EQ(c.Px(1, 2), kWhite);
}

namespace {

// A source image in plain memory for StretchDIBits: header and colour table in one buffer, zeroed
// pixels in the other. The table has room for 256 colours whatever the depth.
struct Dib {
    std::vector<uint8_t> info = std::vector<uint8_t>(sizeof(BITMAPINFOHEADER) + 256 * 4);
    std::vector<uint8_t> bits;
    int w, h, bpp, stride;
    Dib(int width, int height, int bitCount) : w(width), h(height), bpp(bitCount) {
        auto* bi = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
        bi->biSize = sizeof(BITMAPINFOHEADER);
        bi->biWidth = w;
        bi->biHeight = h;
        bi->biPlanes = 1;
        bi->biBitCount = WORD(bpp);
        // Rows are padded to 4 bytes: 7 pixels at 24 bits are 21 bytes, and (168 + 31) / 32 * 4 =
        // 24.
        stride = ((w * bpp + 31) / 32) * 4;
        bits.resize(size_t(stride * h));
    }
    BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(info.data()); }
    // The table follows the header directly. This holds because biCompression stays 0 (BI_RGB), so
    // no masks lie in between.
    RGBQUAD* colors() { return reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER)); }
    // Top-down coordinates on a bottom-up DIB.
    uint8_t* at(int x, int y) { return bits.data() + size_t(h - 1 - y) * size_t(stride) + size_t(x * bpp / 8); }
};

}  // namespace

TEST(GdiBlit, ColorOnColorIsNearestNeighbour) {
    Dib src(7, 5, 24);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            // Each pixel carries its own position, blue for x and green for y, so a wrong sample
            // shows which source pixel was taken. The largest values, 180 and 200, still fit a
            // byte.
            uint8_t* p = src.at(x, y);
            p[0] = uint8_t(x * 30);
            p[1] = uint8_t(y * 50);
            p[2] = 7;
        }
    // One enlargement, one reduction and one copy at equal size.
    for (auto size : {std::pair{17, 11}, std::pair{3, 2}, std::pair{7, 5}}) {
        auto [dw, dh] = size;
        Canvas c(dw, dh);
        SetStretchBltMode(c.dc, COLORONCOLOR);
        // The expected result is the number of destination rows, not the 5 source rows.
        ASSERT_EQ(StretchDIBits(c.dc, 0, 0, dw, dh, 0, 0, 7, 5, src.bits.data(), src.get(), DIB_RGB_COLORS, SRCCOPY),
                  dh);
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) {
                // Takes the source pixel under the centre of the destination pixel, (x + 0.5) * 7
                // / dw, doubled to stay in integers. For dw = 3 the columns are 7 / 6 = 1, 21 / 6
                // = 3 and 35 / 6 = 5.
                int sx = (2 * x + 1) * 7 / (2 * dw), sy = (2 * y + 1) * 5 / (2 * dh);
                uint32_t want = 0x070000u | uint32_t(sy * 50) << 8 | uint32_t(sx * 30);
                EXPECT_EQ(c.Px(x, y), want) << dw << "x" << dh << " at " << x << "," << y;
            }
    }
}

TEST(GdiBlit, SourceRowsCountFromTheBottomOfABottomUpDib) {
    Dib src(2, 4, 24);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x) src.at(x, y)[0] = uint8_t(10 * (y + 1));
    Canvas c(2, 2);
    // From top to bottom the image rows hold blue 10, 20, 30 and 40. Because ySrc counts from the
    // bottom, the rows taken are those with 30 and 40.
    StretchDIBits(c.dc, 0, 0, 2, 2, 0, 0, 2, 2, src.bits.data(), src.get(), DIB_RGB_COLORS, SRCCOPY);
    // ySrc 0 with height 2 is the image's last two rows, drawn upright.
    EXPECT_EQ(c.Px(0, 0), 30u);
    EXPECT_EQ(c.Px(0, 1), 40u);
    // A negative destination width mirrors.
    Dib row(3, 1, 24);
    for (int x = 0; x < 3; ++x) row.at(x, 0)[1] = uint8_t(x + 1);
    Canvas m(3, 1);
    // Starting at x = 2 with width -3 covers columns 2, 1 and 0 in that order, so the source's
    // first pixel, green 1, lands on the right.
    StretchDIBits(m.dc, 2, 0, -3, 1, 0, 0, 3, 1, row.bits.data(), row.get(), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(m.Px(0, 0), 0x300u);
    EXPECT_EQ(m.Px(2, 0), 0x100u);
}

TEST(GdiBlit, OverlayPlaneWithAndThenPaint) {
    // A 1-bit plane drawn twice: SRCAND with {black, white} clears the set
    // bits, SRCPAINT with {black, colour} paints them.
    Dib plane(4, 1, 1);
    plane.at(0, 0)[0] = 0x50;  // bits 0101 -> pixels 1 and 3 set
    Canvas c(4, 1);
    c.Clear(0x808080);
    RGBQUAD* t = plane.colors();
    // White is neutral for AND, so index 0 keeps the grey background while index 1 is forced to
    // black.
    t[0] = {255, 255, 255, 0};
    t[1] = {0, 0, 0, 0};
    StretchDIBits(c.dc, 0, 0, 4, 1, 0, 0, 4, 1, plane.bits.data(), plane.get(), DIB_RGB_COLORS, SRCAND);
    // Black is neutral for OR. Index 1 now paints magenta onto the cleared pixels; without the
    // first pass the grey would show through as 0xFF80FF.
    t[0] = {0, 0, 0, 0};
    t[1] = {255, 0, 255, 0};
    StretchDIBits(c.dc, 0, 0, 4, 1, 0, 0, 4, 1, plane.bits.data(), plane.get(), DIB_RGB_COLORS, SRCPAINT);
    EXPECT_EQ(c.Px(0, 0), 0x808080u);
    EXPECT_EQ(c.Px(1, 0), 0xFF00FFu);
    EXPECT_EQ(c.Px(2, 0), 0x808080u);
    EXPECT_EQ(c.Px(3, 0), 0xFF00FFu);
}

TEST(GdiBlit, BitBltConvertsDepthAndAppliesRops) {
    Canvas src(4, 1);
    SetPixel(src.dc, 0, 0, RGB(0, 0, 0));
    SetPixel(src.dc, 1, 0, RGB(100, 100, 100));
    SetPixel(src.dc, 2, 0, RGB(250, 10, 10));
    std::vector<RGBQUAD> gray;
    for (int i = 0; i < 256; ++i) gray.push_back({BYTE(i), BYTE(i), BYTE(i), 0});
    Canvas dst(4, 1, 8, gray);
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(dst.Px(0, 0), 0u);
    // On an 8-bit canvas Px gives the palette index, which equals the grey level here. Pixel 2 has
    // no exact grey and is not compared; pixel 3 was never set and is still the canvas's white.
    EXPECT_EQ(dst.Px(1, 0), 100u);
    EXPECT_EQ(dst.Px(3, 0), 255u);
    // Ternary raster ops on 32-bit pixels, source 0x646464.
    const uint32_t S = 0x646464, D = 0x00F00F;
    struct Case {
        DWORD rop;
        uint32_t after;
    } cases[] = {{SRCCOPY, S},
                 {SRCAND, S & D},
                 {SRCPAINT, S | D},
                 {SRCINVERT, S ^ D},
                 {NOTSRCCOPY, ~S & 0xFFFFFF},
                 {BLACKNESS, 0},
                 {WHITENESS, 0xFFFFFF},
                 {DSTINVERT, ~D & 0xFFFFFF}};
    for (const auto& k : cases) {
        Canvas d(1, 1);
        d.Clear(D);
        // Source x = 1 picks the RGB(100, 100, 100) pixel, which is S.
        ASSERT_TRUE(BitBlt(d.dc, 0, 0, 1, 1, src.dc, 1, 0, k.rop));
        EXPECT_EQ(d.Px(0, 0), k.after) << std::hex << k.rop;
    }
}

TEST(GdiBlit, HalftoneAveragesAndPatBltFills) {
    Dib checker(4, 4, 24);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t v = (x + y) % 2 ? 255 : 0;
            std::memset(checker.at(x, y), v, 3);
        }
    Canvas c(2, 2);
    SetStretchBltMode(c.dc, HALFTONE);
    StretchDIBits(c.dc, 0, 0, 2, 2, 0, 0, 4, 4, checker.bits.data(), checker.get(), DIB_RGB_COLORS, SRCCOPY);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            uint32_t v = c.Px(x, y) & 0xFF;
            // Each target pixel covers two black and two white source pixels. Their mean is 127.5,
            // and rounding either way is accepted.
            EXPECT_TRUE(v == 127 || v == 128) << v;
        }
    SetStretchBltMode(c.dc, COLORONCOLOR);
    StretchDIBits(c.dc, 0, 0, 2, 2, 0, 0, 4, 4, checker.bits.data(), checker.get(), DIB_RGB_COLORS, SRCCOPY);
    // Nearest-neighbour takes one source pixel unmixed, so the result is pure black or pure white.
    EXPECT_TRUE((c.Px(0, 0) & 0xFF) == 0 || (c.Px(0, 0) & 0xFF) == 255);

    Canvas p(4, 1);
    p.Clear(0x0F0F0F);
    PatBlt(p.dc, 0, 0, 1, 1, BLACKNESS);
    PatBlt(p.dc, 1, 0, 1, 1, WHITENESS);
    PatBlt(p.dc, 2, 0, 1, 1, DSTINVERT);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(p.dc, red);
    PatBlt(p.dc, 3, 0, 1, 1, PATCOPY);
    EXPECT_EQ(p.Map(0), "#...\n");
    EXPECT_EQ(p.Px(1, 0), kWhite);
    EXPECT_EQ(p.Px(2, 0), 0xF0F0F0u);
    EXPECT_EQ(p.Px(3, 0), kRed);
    EXPECT_FALSE(PatBlt(p.dc, 0, 0, 1, 1, SRCCOPY));  // needs a source
    // The red brush must leave the DC before it can be deleted.
    SelectObject(p.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
}

TEST(GdiBlit, BadArgumentsAreErrors) {
    Canvas c(2, 2);
    Dib src(2, 2, 24);
    // The bad arguments in turn: null pixels, a null destination DC, a null source DC, and a pen
    // handle where a source DC belongs.
    EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 2, 2, 0, 0, 2, 2, nullptr, src.get(), DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(0, 0, 0, 2, 2, 0, 0, 2, 2, src.bits.data(), src.get(), DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_FALSE(BitBlt(c.dc, 0, 0, 2, 2, 0, 0, 0, SRCCOPY));
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    EXPECT_FALSE(BitBlt(c.dc, 0, 0, 2, 2, pen, 0, 0, SRCCOPY));
    DeleteObject(pen);
}

TEST(GdiBlit, HugeRectanglesCostOnlyWhatIsVisible) {
    Dib src(2, 2, 24);
    std::memset(src.bits.data(), 0x40, src.bits.size());
    Canvas c(4, 4);
    for (int mode : {COLORONCOLOR, HALFTONE}) {
        SetStretchBltMode(c.dc, mode);
        // The target runs from -1000000000 to 1000000000 on both axes, with the 4x4 canvas in the
        // middle. Work must follow the clipped area; a loop over the whole rectangle would hang
        // the test, since no time limit is asserted.
        EXPECT_NE(StretchDIBits(c.dc, -1000000000, -1000000000, 2000000000, 2000000000, 0, 0, 2, 2, src.bits.data(),
                                src.get(), DIB_RGB_COLORS, SRCCOPY),
                  0);
        EXPECT_EQ(c.Px(1, 1), 0x404040u);
        // A source rectangle far larger than the image reads only the image.
        EXPECT_NE(StretchDIBits(c.dc, 0, 0, 4, 4, 0, 0, 1 << 30, 1 << 30, src.bits.data(), src.get(), DIB_RGB_COLORS,
                                SRCCOPY),
                  0);
    }
    // From end to end this is 4000000000 units, more than a signed 32-bit int holds, so plain int
    // subtraction would overflow. The ellipses and the huge rectangle below have the same span.
    MoveToEx(c.dc, -2000000000, 1, nullptr);
    EXPECT_TRUE(LineTo(c.dc, 2000000000, 1));
    EXPECT_EQ(c.Px(2, 1), kBlack);
    EXPECT_TRUE(Ellipse(c.dc, -2000000000, -2000000000, 2000000000, 2000000000));
    // A dotted outline has a dash pattern to keep along its length, so the huge ellipse is drawn
    // again with such a pen.
    HPEN dot = CreatePen(PS_DOT, 0, 0);
    SelectObject(c.dc, dot);
    EXPECT_TRUE(Ellipse(c.dc, -2000000000, -2000000000, 2000000000, 2000000000));
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(dot);
    RECT huge{-2000000000, -2000000000, 2000000000, 2000000000};
    EXPECT_TRUE(DrawEdge(c.dc, &huge, EDGE_RAISED, BF_RECT | BF_MIDDLE));
    EXPECT_TRUE(DrawFocusRect(c.dc, &huge));
    EXPECT_TRUE(TextOutA(c.dc, -2000000000, 0, "far away", 8));
}

TEST(GdiBlit, MonochromeDeviceBitmapsUseTextAndBackgroundColours) {
    Canvas colour(3, 1);
    SetPixel(colour.dc, 0, 0, RGB(10, 20, 30));
    SetPixel(colour.dc, 1, 0, RGB(255, 255, 255));
    SetPixel(colour.dc, 2, 0, RGB(10, 20, 30));
    HDC monoDC = CreateCompatibleDC(0);
    HBITMAP mono = CreateBitmap(3, 1, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(monoDC, mono);
    // Colour to mono: the source's background colour becomes white (1).
    SetBkColor(colour.dc, RGB(10, 20, 30));
    ASSERT_TRUE(BitBlt(monoDC, 0, 0, 3, 1, colour.dc, 0, 0, SRCCOPY));
    // A match with the background colour decides, not brightness: RGB(10, 20, 30) turns white, and
    // the white pixel in the middle, which does not match, turns black.
    EXPECT_EQ(GetPixel(monoDC, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(monoDC, 1, 0), RGB(0, 0, 0));
    // Mono to colour: 0 takes the destination's text colour, 1 its background.
    Canvas out(3, 1);
    SetTextColor(out.dc, RGB(255, 0, 0));
    SetBkColor(out.dc, RGB(0, 0, 255));
    ASSERT_TRUE(BitBlt(out.dc, 0, 0, 3, 1, monoDC, 0, 0, SRCCOPY));
    // The mono bitmap now holds 1, 0, 1. Pixel 0 takes the blue background of out.dc and pixel 1
    // its red text colour; the colours set on the other DC play no part.
    EXPECT_EQ(out.Px(0, 0), kBlue);
    EXPECT_EQ(out.Px(1, 0), kRed);
    SelectObject(monoDC, old);
    DeleteObject(mono);
    DeleteDC(monoDC);
}
