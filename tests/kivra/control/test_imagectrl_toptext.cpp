// Corner text members through IDispatch: the list's slots, the switches and
// colours, and where the eight placements put a line for a known font height.
#include "kivra/overlay/CTopText.h"
#include "imagectrl_display_support.h"

using namespace imagectrl_test;

namespace {

HRESULT Add(Control& c, LONG q, LONG line, const char16_t* text) {
    VARIANT s = Str(text);
    HRESULT hr = c.Method(u"AddTopText", {Var(q), Var(line), s});
    VariantClear(&s);
    return hr;
}

VARIANT Disp(IDispatch* d) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = d;
    return v;
}

}  // namespace

TEST(ImageCtrlTopText, SlotsSwitchesAndColours) {
    Control c;
    const CTopTextList& list = *c.Object()->topTextList;
    ASSERT_EQ(Add(c, 0, 1, u"A"), S_OK);
    ASSERT_EQ(Add(c, 1, 1, u"R"), S_OK);
    ASSERT_EQ(Add(c, 0, 1, u"B"), S_OK);
    ASSERT_EQ(list.Entries().size(), 2u);
    EXPECT_EQ(list.Entries().back().text, u"B") << "replaced and moved to the end";
    VARIANT nul;
    VariantInit(&nul);
    nul.vt = VT_BSTR;
    nul.bstrVal = nullptr;
    ASSERT_EQ(c.Method(u"AddTopText", {Var(9), Var(-3), nul}), S_OK) << "any slot, a null text";
    EXPECT_EQ(list.Entries().back().text, u"");
    ASSERT_EQ(c.Method(u"RemoveTopText", {Var(0), Var(1)}), S_OK);
    EXPECT_EQ(list.Entries().size(), 2u);
    ASSERT_EQ(c.Method(u"RemoveTopTextAll", {}), S_OK);
    EXPECT_TRUE(list.Entries().empty());
    EXPECT_EQ(c.Method(u"RemoveTopTextAll", {}), S_OK);

    for (SHORT v : {SHORT(-1), SHORT(1)}) {
        ASSERT_EQ(c.Put(u"ShowTopText", VarB(v)), S_OK);
        EXPECT_EQ(c.Get(u"ShowTopText"), 1) << "the stored byte";
        ASSERT_EQ(c.Put(u"ShowTopText", VarB(0)), S_OK);
        EXPECT_EQ(c.Get(u"ShowTopText"), 0);
    }
    ASSERT_EQ(c.Put(u"TopTextForeColor", Var(0x00112233)), S_OK);
    EXPECT_EQ(c.Get(u"TopTextForeColor"), 0x00112233);
    ASSERT_EQ(c.Put(u"TopTextBackMode", Var(2)), S_OK);
    EXPECT_EQ(c.Get(u"TopTextBackMode"), 2);
    EXPECT_EQ(c.Method(u"SetTopTextFont", {Disp(nullptr)}), S_OK) << "no font: nothing";
}

// Ink of one full block per slot in a 300 x 200 client area, black image, green text.
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1;
};

Ink Draw(Control& c, LONG q, LONG line) {
    EXPECT_EQ(c.Method(u"RemoveTopTextAll", {}), S_OK);
    EXPECT_EQ(Add(c, q, line, u"\u2588"), S_OK);
    Shot s(c, 300, 200);
    Ink k;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            if (s.Rgb(x, y) == 0x00FF00)
                k.left = std::min(k.left, x), k.top = std::min(k.top, y), k.right = std::max(k.right, x);
    return k;
}

void Prepare(Control& c) {
    ASSERT_EQ(c.Put(u"Appearance", Var(0)), S_OK);
    ASSERT_EQ(c.Method(u"NewImage", {Var(300), Var(200), Var(24)}), S_OK);  // black
    ASSERT_EQ(c.Put(u"ShowTopText", VarB(-1)), S_OK);
    ASSERT_EQ(c.Put(u"TopTextBackMode", Var(0)), S_OK);
    ASSERT_EQ(c.Put(u"TopTextForeColor", Var(0x0000FF00)), S_OK);  // green
}

// The default font ("tahoma", 14 pixels): line 1 of the top left at (2, 0), line
// 2 at (2, 14); the others as the placement table gives them, with the glyph's
// own offset in its cell taken from the first.
TEST(ImageCtrlTopText, LinesLandWhereTheirQuadrantPutsThem) {
    Control c(300, 200);
    Prepare(c);
    const Ink first = Draw(c, 0, 1);
    ASSERT_GE(first.right, 0) << "nothing drawn";
    const int dx = first.left - 2, dy = first.top - 0;
    const int w = first.right - first.left + 1 + 2 * dx;  // the advance the list measured
    const int h = 14;
    EXPECT_EQ(Draw(c, 0, 2).top, h + dy);
    struct Case {
        LONG q, line;
        int x, y;
    } cases[] = {
        {2, 1, 2, 200 - h - 3}, {2, 2, 2, 200 - 2 * h - 3},
        {1, 1, 300 - w - 3, 0}, {3, 1, 300 - w - 3, 200 - h - 3},
        {4, 1, 150 - w / 2, 0}, {5, 2, 150 - w / 2, 200 - 2 * h - 3},
        {6, 1, 2, 100 - h / 2}, {7, 2, 300 - w - 3, 100 + h - h / 2},
    };
    for (const Case& k : cases) {
        const Ink ink = Draw(c, k.q, k.line);
        EXPECT_NEAR(ink.left - dx, k.x, 1) << "quadrant " << k.q << " line " << k.line;
        EXPECT_NEAR(ink.top - dy, k.y, 1) << "quadrant " << k.q << " line " << k.line;
    }
    EXPECT_LT(Draw(c, 9, 1).right, 0) << "a quadrant outside the table is not drawn";
}

// A font object's pixel height replaces the default; a face that does not exist falls back.
TEST(ImageCtrlTopText, FontFromAFontObject) {
    Control c(300, 200);
    Prepare(c);
    for (const char16_t* face : {u"DejaVu Sans", u"No Such Face 123"}) {
        IFontDisp* font = MakeFont(face, 28);
        ASSERT_NE(font, nullptr);
        ASSERT_EQ(c.Method(u"SetTopTextFont", {Disp(font)}), S_OK);
        font->Release();
        const int one = Draw(c, 0, 1).top, two = Draw(c, 0, 2).top;
        EXPECT_GE(two - one, 28) << orvo::Utf8FromUtf16(face);
        EXPECT_LE(two - one, 36) << orvo::Utf8FromUtf16(face);
    }
}
