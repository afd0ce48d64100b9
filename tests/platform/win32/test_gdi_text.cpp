// Fonts through the substitution table, metrics, and text in a bottom-up DIB.
#include "platform/win32/gdi_blit_internal.h"
#include "gdi_util.h"

using namespace gdi_test;

namespace {

HFONT Font(const char* face, LONG height, LONG weight = FW_NORMAL) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

TEXTMETRICA Metrics(HDC dc, HFONT f) {
    HGDIOBJ old = SelectObject(dc, f);
    TEXTMETRICA tm{};
    EXPECT_TRUE(GetTextMetricsA(dc, &tm));
    SelectObject(dc, old);
    return tm;
}

}  // namespace

TEST(GdiText, HeightsFollowLogfontRules) {
    HDC dc = CreateCompatibleDC(0);
    for (LONG h : {8, 11, 14, 20, 33}) {
        HFONT em = Font("Tahoma", -h), cell = Font("Tahoma", h);
        TEXTMETRICA a = Metrics(dc, em), b = Metrics(dc, cell);
        // Negative: the character height (cell minus internal leading).
        EXPECT_EQ(a.tmHeight - a.tmInternalLeading, h) << h;
        EXPECT_EQ(a.tmHeight, a.tmAscent + a.tmDescent);
        // Positive: the cell height.
        EXPECT_EQ(b.tmHeight, h) << h;
        EXPECT_GT(a.tmAveCharWidth, 0);
        EXPECT_GE(a.tmMaxCharWidth, a.tmAveCharWidth);
        DeleteObject(em);
        DeleteObject(cell);
    }
    DeleteDC(dc);
}

TEST(GdiText, SubstitutedFacesHaveTheirTargetsMetrics) {
    HDC dc = CreateCompatibleDC(0);
    struct Case {
        const char* windowsFace;
        const char* installed;
    } cases[] = {{"Tahoma", "Liberation Sans"}, {"MS Sans Serif", "Liberation Sans"},
                 {"tahoma", "Liberation Sans"}, {"Segoe UI", "DejaVu Sans"},
                 {"Arial", "Liberation Sans"},  {"Times New Roman", "Liberation Serif"}};
    for (const auto& k : cases) {
        HFONT a = Font(k.windowsFace, -14), b = Font(k.installed, -14);
        TEXTMETRICA ta = Metrics(dc, a), tb = Metrics(dc, b);
        EXPECT_EQ(ta.tmHeight, tb.tmHeight) << k.windowsFace;
        EXPECT_EQ(ta.tmAscent, tb.tmAscent) << k.windowsFace;
        EXPECT_EQ(ta.tmAveCharWidth, tb.tmAveCharWidth) << k.windowsFace;
        SelectObject(dc, a);
        char face[64] = {};
        GetTextFaceA(dc, sizeof face, face);
        EXPECT_STREQ(face, k.installed);
        SIZE sa, sb;
        GetTextExtentPoint32A(dc, "Hello, World", 12, &sa);
        SelectObject(dc, b);
        GetTextExtentPoint32A(dc, "Hello, World", 12, &sb);
        EXPECT_EQ(sa.cx, sb.cx);
        EXPECT_EQ(sa.cy, ta.tmHeight);
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(a);
        DeleteObject(b);
    }
    // Bold is wider than regular.
    HFONT reg = Font("Arial", -20), bold = Font("Arial", -20, FW_BOLD);
    SIZE r, b;
    SelectObject(dc, reg);
    GetTextExtentPoint32A(dc, "Measure", 7, &r);
    SelectObject(dc, bold);
    GetTextExtentPoint32A(dc, "Measure", 7, &b);
    EXPECT_GT(b.cx, r.cx);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(reg);
    DeleteObject(bold);
    DeleteDC(dc);
}

TEST(GdiText, TextLandsUprightInABottomUpDib) {
    Canvas c(40, 30);
    HFONT f = Font("Arial", -24);
    SelectObject(c.dc, f);
    SetBkMode(c.dc, TRANSPARENT);
    ASSERT_TRUE(TextOutW(c.dc, 5, 2, u"T", 1));
    // The bar of a T is at its top: the widest dark row lies above the middle.
    int bestRow = -1, bestCount = 0, firstRow = -1, lastRow = -1;
    for (int y = 0; y < c.h; ++y) {
        int n = 0;
        for (int x = 0; x < c.w; ++x) n += (c.Px(x, y) & 0xFF) < 128;
        if (n && firstRow < 0) firstRow = y;
        if (n) lastRow = y;
        if (n > bestCount) {
            bestCount = n;
            bestRow = y;
        }
    }
    ASSERT_GE(firstRow, 0);
    EXPECT_GE(firstRow, 2);
    EXPECT_LT(bestRow - firstRow, 3) << "bar at the top";
    EXPECT_GT(lastRow - bestRow, 8);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST(GdiText, OpaqueBackgroundAndAlignment) {
    Canvas c(60, 20);
    HFONT f = Font("Tahoma", -12);
    SelectObject(c.dc, f);
    SetBkMode(c.dc, OPAQUE);
    SetBkColor(c.dc, RGB(0, 0, 255));
    SIZE s;
    GetTextExtentPoint32A(c.dc, "ab", 2, &s);
    SetTextAlign(c.dc, TA_RIGHT | TA_BOTTOM);
    TextOutA(c.dc, 50, 18, "ab", 2);
    // The background cell ends at the reference point.
    EXPECT_EQ(c.Px(49, 17), kBlue);
    EXPECT_EQ(c.Px(50, 17), kWhite);
    EXPECT_EQ(c.Px(50 - s.cx, 18 - s.cy), kBlue);
    EXPECT_EQ(c.Px(49 - s.cx, 17), kWhite);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST(GdiText, DrawTextMeasuresAndPlaces) {
    Canvas c(100, 60);
    HFONT f = Font("Tahoma", 14);
    SelectObject(c.dc, f);
    TEXTMETRICA tm;
    GetTextMetricsA(c.dc, &tm);
    SIZE one;
    GetTextExtentPoint32A(c.dc, "alpha beta", 10, &one);
    RECT r{10, 5, 10, 5};
    EXPECT_EQ(DrawTextA(c.dc, "alpha beta", -1, &r, DT_CALCRECT | DT_NOPREFIX), tm.tmHeight);
    EXPECT_EQ(r.right - r.left, one.cx);
    EXPECT_EQ(r.bottom - r.top, tm.tmHeight);
    // Two lines from a newline; word breaking in a narrow box.
    RECT two{0, 0, 100, 0};
    EXPECT_EQ(DrawTextA(c.dc, "a\nb", -1, &two, DT_CALCRECT), 2 * tm.tmHeight);
    RECT narrow{0, 0, one.cx - 5, 0};
    DrawTextA(c.dc, "alpha beta", -1, &narrow, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(narrow.bottom, 2 * tm.tmHeight);
    // Prefix characters are not drawn unless DT_NOPREFIX.
    RECT p1{0, 0, 0, 0}, p2{0, 0, 0, 0};
    DrawTextA(c.dc, "&File", -1, &p1, DT_CALCRECT);
    DrawTextA(c.dc, "File", -1, &p2, DT_CALCRECT);
    EXPECT_EQ(p1.right, p2.right);
    // A line too wide for the box ends in an ellipsis that fits.
    RECT cut{0, 0, one.cx / 2, 0};
    DrawTextA(c.dc, "alpha beta", -1, &cut, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_LE(cut.right, one.cx / 2);
    EXPECT_GT(cut.right, 0);
    // Right-aligned, vertically centred single line inside the box, clipped.
    SetBkMode(c.dc, OPAQUE);
    SetBkColor(c.dc, RGB(255, 0, 0));
    RECT box{0, 0, 100, 60};
    DrawTextA(c.dc, "x", 1, &box, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    EXPECT_EQ(c.Px(99, 30), kRed);
    EXPECT_EQ(c.Px(99, 2), kWhite);
    EXPECT_EQ(c.Px(0, 30), kWhite);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST(GdiText, FontObjectsRoundTrip) {
    LOGFONTA lf{};
    lf.lfHeight = -14;
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = 1;
    lf.lfCharSet = EASTEUROPE_CHARSET;
    std::strcpy(lf.lfFaceName, "Tahoma");
    HFONT f = CreateFontIndirectA(&lf);
    LOGFONTA back{};
    EXPECT_EQ(GetObject(f, sizeof back, &back), int(sizeof(LOGFONTA)));
    EXPECT_EQ(0, std::memcmp(&lf, &back, sizeof lf));
    LOGFONTA gui{};
    EXPECT_EQ(GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui), int(sizeof gui));
    EXPECT_EQ(GetObjectType(f), OBJ_FONT);
    DeleteObject(f);
}

namespace {

// A DIB section of the given depth (negative height: top-down) with a DC, its
// pixels filled with a pattern whose channels stay below 128.
struct PatternDib {
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bm = 0;
    uint8_t* bits = nullptr;
    int w, h, bpp, stride;
    bool topDown;
    PatternDib(int width, int height, int bitCount)
        : w(width), h(std::abs(height)), bpp(bitCount), topDown(height < 0) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = WORD(bpp);
        void* p = nullptr;
        bm = CreateDIBSection(0, &bi, DIB_RGB_COLORS, &p, 0, 0);
        bits = static_cast<uint8_t*>(p);
        stride = ((w * bpp + 31) / 32) * 4;
        SelectObject(dc, bm);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* px = At(x, y);
                px[0] = uint8_t((x * 7 + y) & 0x7F), px[1] = uint8_t((y * 5) & 0x7F), px[2] = uint8_t((x ^ y) & 0x7F);
                if (bpp == 32) px[3] = uint8_t(0x40 + (x & 0x3F));
            }
    }
    ~PatternDib() {
        DeleteDC(dc);
        DeleteObject(bm);
    }
    // The pixel at device (x, y), and its 0xRRGGBB.
    uint8_t* At(int x, int y) const {
        return bits + size_t(topDown ? y : h - 1 - y) * size_t(stride) + size_t(x) * size_t(bpp / 8);
    }
    uint32_t Rgb(int x, int y) const {
        const uint8_t* p = At(x, y);
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
};

}  // namespace

// 32-bit 0xRRGGBB surfaces blend text in place through their own path, at
// every vector width the processor offers; it must give what the general one
// gives a 24-bit surface, pixel for pixel, in colours whose channels differ, and
// leave every pixel the text does not cover as it was, its top byte included.
TEST(GdiText, ThirtyTwoBitTextBlendsAsEveryOtherDepth) {
    const int w = 90, h = 50;
    struct Case {
        const char* face;
        LONG height;
        BYTE italic;
        int clip;  // 0 none, 1 two rectangles, 2 an ellipse
        const char16_t* text;
        COLORREF colour;  // one channel at 255: it changes every pixel the text covers at all
    };
    const Case cases[] = {
        {"Arial", -13, 0, 0, u"Im: 123/300 W 400 L 40", RGB(255, 255, 255)},
        {"Times New Roman", -22, 1, 1, u"Wave 37\u00B0\r\nmm\u00B2 fly", RGB(255, 96, 0)},
        {"Tahoma", 14, 0, 2, u"iiii mmmm ,;:| \u0416\u0443\u043A", RGB(40, 160, 255)},
    };
    for (const Case& k : cases)
        for (bool topDown : {true, false})
            for (int level : {2, 1, 0}) {
                orvo::gdi::SetBlitSimdLimit(level);
                PatternDib ref(w, -h, 24), got(w, topDown ? -h : h, 32), plain(w, topDown ? -h : h, 32);
                LOGFONTA lf{};
                lf.lfHeight = k.height;
                lf.lfItalic = k.italic;
                std::strncpy(lf.lfFaceName, k.face, LF_FACESIZE - 1);
                HFONT f = CreateFontIndirectA(&lf);
                for (HDC dc : {ref.dc, got.dc}) {
                    SelectObject(dc, f);
                    SetBkMode(dc, TRANSPARENT);
                    SetTextColor(dc, k.colour);
                    if (k.clip == 1) {
                        HRGN a = CreateRectRgn(0, 0, 40, 30), b = CreateRectRgn(30, 20, 85, 48);
                        CombineRgn(a, a, b, RGN_OR);
                        SelectClipRgn(dc, a);
                        DeleteObject(a);
                        DeleteObject(b);
                    } else if (k.clip == 2) {
                        HRGN e = CreateEllipticRgn(0, 0, 88, 48);
                        SelectClipRgn(dc, e);
                        DeleteObject(e);
                    }
                    RECT r{-3, 2, 85, 48};
                    DrawTextW(dc, k.text, -1, &r, DT_WORDBREAK);
                    TextOutW(dc, 5, 30, k.text, 6);
                    SelectObject(dc, GetStockObject(SYSTEM_FONT));
                }
                DeleteObject(f);
                orvo::gdi::SetBlitSimdLimit(2);
                int covered = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const std::string at = std::string(k.face) + (topDown ? " top-down" : " bottom-up") +
                                               " vector level " + std::to_string(level) + " at " + std::to_string(x) +
                                               "," + std::to_string(y);
                        ASSERT_EQ(got.Rgb(x, y), ref.Rgb(x, y)) << at;
                        // A channel at 255 over channels below 128 changes wherever the text covers at all.
                        const bool touched = ref.Rgb(x, y) != plain.Rgb(x, y);
                        covered += touched;
                        EXPECT_EQ(got.At(x, y)[3], touched ? 0 : plain.At(x, y)[3]) << at;
                    }
                EXPECT_GT(covered, 100) << k.face;
            }
}
