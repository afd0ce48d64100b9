// Fonts through the substitution table, metrics, and text in a bottom-up DIB.
#include "test_gdi_util.h"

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
    } cases[] = {{"Tahoma", "Liberation Sans"},
                 {"MS Sans Serif", "Liberation Sans"},
                 {"tahoma", "Liberation Sans"},
                 {"Segoe UI", "DejaVu Sans"},
                 {"Arial", "Liberation Sans"},
                 {"Times New Roman", "Liberation Serif"}};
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
