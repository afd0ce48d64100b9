// A text box measures its text as a window DC with the view's mapping and the
// text's font would: the same size and ascent whatever was measured before
// (another zoom, another font, no window, an empty text).
#include "overlay_support.h"
#include "kivra/overlay/CDrawText.h"

using overlay_test::FakeControl;

namespace {

// Measured the plain way: the owner's window DC, its view mapping, a font made for the occasion.
void Reference(CToolOwner& owner, const LOGFONTA& lf, const std::u16string& text, SIZE& size, int32_t& ascent) {
    HWND w = owner.GetHwnd();
    HDC dc = GetDC(w);
    ASSERT_NE(dc, HDC(0));
    if (w) owner.SetViewMapping(dc);
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_NOPREFIX | DT_CALCRECT | DT_NOCLIP);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(w, dc);
    size = SIZE{r.right - r.left, r.bottom - r.top};
    ascent = tm.tmAscent;
}

}  // namespace

TEST(TextMeasure, MatchesAFreshWindowDCWhateverCameBefore) {
    FakeControl windowed(200, 150), bare;
    struct Case {
        CToolOwner* owner;
        float zoom;
        LONG height;
        const char* face;
        const char* text;
    };
    // Consecutive rows change the zoom, the font or the owner, so a measurement
    // that kept anything of the one before shows here.
    const Case cases[] = {
        {&windowed, 1.0f, 14, "Arial", "Hxg 12.5 mm"},
        {&windowed, 2.5f, 14, "Arial", "Hxg 12.5 mm"},
        {&windowed, 2.5f, -20, "Times New Roman", "Hxg 12.5 mm"},
        {&windowed, 0.5f, -20, "Times New Roman", ""},
        {&windowed, 0.5f, 14, "Arial", ""},
        {&windowed, 2.0f, 14, "Arial", ""},
        {&bare, 2.0f, 14, "Arial", ""},
        {&windowed, 3.0f, 14, "Arial", "two\r\nlines"},
        {&bare, 3.0f, 14, "Arial", "Hxg 12.5 mm"},
        {&bare, 1.0f, 9, "Tahoma", ""},
        {&windowed, 1.0f, 9, "Tahoma", "Hxg 12.5 mm"},
    };
    for (const Case& k : cases) {
        k.owner->SetZoom(k.zoom);
        LOGFONTA lf{};
        lf.lfHeight = k.height;
        std::strcpy(lf.lfFaceName, k.face);
        CDrawText t(RECT{10, 10, 10, 10});
        t.SetOwner(k.owner);
        t.SetFontHolder(new CFontHolder(lf));
        t.SetText(k.text);
        SIZE got{}, want{};
        int32_t gotAscent = 0, wantAscent = 0;
        t.MeasureText(got, gotAscent);
        Reference(*k.owner, lf, t.GetShownText(), want, wantAscent);
        const std::string at = std::string(k.face) + " zoom " + std::to_string(k.zoom) + " \"" + k.text + "\"";
        EXPECT_EQ(got.cx, want.cx) << at;
        EXPECT_EQ(got.cy, want.cy) << at;
        EXPECT_EQ(gotAscent, wantAscent) << at;
        EXPECT_GT(got.cy, 0) << at;
    }
}
