// Mask, band, shutter and overlay display members through IDispatch: what they
// read without an image and on a new one, the polygon's argument checks, the
// band rebuilt only while it is the mask, and the dimmed display outside.
#include "kivra/image/CDrawImage.h"
#include "imagectrl_display_support.h"

using namespace imagectrl_test;

namespace {

// Calls a member that returns its results through by-reference arguments and gives them back as
// doubles, so integer and float members compare with the same kind of list. The VARIANT type has
// to match the member: VT_R4 for floats, VT_I4 otherwise. n may be at most 4, the size of the two
// local arrays the arguments point into.
std::vector<double> Outs(Control& c, const char16_t* member, int n, bool floats) {
    LONG l[4] = {};
    FLOAT f[4] = {};
    std::vector<VARIANT> args(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        VariantInit(&args[size_t(i)]);
        args[size_t(i)].vt = VT_BYREF | (floats ? VT_R4 : VT_I4);
        if (floats) args[size_t(i)].pfltVal = &f[i];
        else args[size_t(i)].plVal = &l[i];
    }
    EXPECT_EQ(c.Method(member, args), S_OK);
    std::vector<double> out;
    for (int i = 0; i < n; ++i) out.push_back(floats ? double(f[i]) : double(l[i]));
    return out;
}

}  // namespace

TEST(ImageCtrlMasks, SwitchesWithoutAnImageAndOnANewOne) {
    Control none;
    // Without an image the switches read as VARIANT_TRUE (-1). A put still answers S_OK but is
    // dropped, so a caller can't tell from the result whether the value was kept.
    for (const char16_t* p : {u"ShowDicomOverlay", u"ShowDicomShutter", u"ShowMasked", u"ShowMaskSubtraction"}) {
        EXPECT_EQ(none.Get(p), -1) << orvo::Utf8FromUtf16(p);
        EXPECT_EQ(none.Put(p, VarB(0)), S_OK);
        EXPECT_EQ(none.Get(p), -1) << "a put without an image changes nothing";
    }
    EXPECT_EQ(none.Get(u"MaskType"), 0);
    EXPECT_EQ(Outs(none, u"GetMaskBandPoint", 2, false), (std::vector<double>{-1, -1}));
    EXPECT_EQ(Outs(none, u"GetMaskBandLine", 4, false), (std::vector<double>{-1, -1, -1, -1}));
    // The upper bound without an image is 100, while a new image starts with 1.0, as checked
    // below; there the area is a fraction of the way from the band's point to its line.
    EXPECT_EQ(Outs(none, u"GetMaskBandActiveArea", 2, true), (std::vector<double>{0.0, 100.0}));

    Control c;
    ASSERT_EQ(c.Method(u"NewImage", {Var(64), Var(64), Var(8)}), S_OK);
    EXPECT_EQ(c.Get(u"ShowDicomOverlay"), -1);
    EXPECT_EQ(c.Get(u"ShowMasked"), 0);
    EXPECT_EQ(c.Get(u"ShowDicomShutter"), 0);
    EXPECT_EQ(Outs(c, u"GetMaskBandActiveArea", 2, true), (std::vector<double>{0.0, 1.0}));
    for (const char16_t* p : {u"ShowDicomOverlay", u"ShowDicomShutter", u"ShowMasked", u"ShowMaskSubtraction"}) {
        // VarB(1) is deliberately not VARIANT_TRUE: reading back -1 shows that the value is
        // normalised rather than stored as given.
        ASSERT_EQ(c.Put(p, VarB(1)), S_OK);
        EXPECT_EQ(c.Get(p), -1) << "any non-zero value is true";
        ASSERT_EQ(c.Put(p, VarB(0)), S_OK);
        EXPECT_EQ(c.Get(p), 0);
    }
    ASSERT_EQ(c.Put(u"MaskType", Var(7)), S_OK);
    EXPECT_EQ(c.Get(u"MaskType"), 7) << "any integer is stored";
}

TEST(ImageCtrlMasks, PolygonChecksAndTheBand) {
    Control none;
    VARIANT five = IntArray({1, 2, 3, 4, 5});
    EXPECT_EQ(none.Method(u"SetMaskPolygon", {five}), DISP_E_EXCEPTION) << "checked before the image";
    EXPECT_EQ(none.lastError, "Number of points have to be even.");
    // The type announces an array but none is attached. This gives E_INVALIDARG, unlike the odd
    // count above, which raises an exception with a text.
    VARIANT nothing;
    VariantInit(&nothing);
    nothing.vt = VT_ARRAY | VT_I4;
    EXPECT_EQ(MethodCode(none, u"SetMaskPolygon", {nothing}), E_INVALIDARG);

    Control c;
    ASSERT_EQ(c.Method(u"NewImage", {Var(64), Var(64), Var(8)}), S_OK);
    kivra::CImageCtrl* ctrl = c.Object();
    EXPECT_EQ(c.Method(u"SetMaskPolygon", {five}), DISP_E_EXCEPTION);
    EXPECT_TRUE(ctrl->image->MaskPolygon().empty());
    // Six numbers make three x, y pairs, so point 1 is (60, 10). Setting a polygon also switches
    // MaskType to 1.
    VARIANT triangle = IntArray({10, 10, 60, 10, 60, 60});
    ASSERT_EQ(c.Method(u"SetMaskPolygon", {triangle}), S_OK);
    EXPECT_EQ(c.Get(u"MaskType"), 1);
    ASSERT_EQ(ctrl->image->MaskPolygon().size(), 3u);
    EXPECT_EQ(ctrl->image->MaskPolygon()[1].x, 60);

    // The band is stored while the mask is the polygon, and built once it is the mask.
    ASSERT_EQ(c.Method(u"SetMaskBandPoint", {Var(0), Var(0)}), S_OK);
    ASSERT_EQ(c.Method(u"SetMaskBandLine", {Var(0), Var(40), Var(63), Var(40)}), S_OK);
    EXPECT_EQ(Outs(c, u"GetMaskBandLine", 4, false), (std::vector<double>{0, 40, 63, 40}));
    EXPECT_EQ(ctrl->image->MaskPolygon().size(), 3u) << "the polygon is untouched";
    EXPECT_EQ(ctrl->image->MaskPolygon()[1].x, 60);
    // Choosing type 2 replaces the triangle's three points with the four corners of the band
    // stored above.
    ASSERT_EQ(c.Put(u"MaskType", Var(2)), S_OK);
    ASSERT_EQ(ctrl->image->MaskPolygon().size(), 4u);
    ASSERT_EQ(c.Method(u"SetMaskBandActiveArea", {VarF(0.5f), VarF(1.0f)}), S_OK);
    EXPECT_EQ(Outs(c, u"GetMaskBandActiveArea", 2, true), (std::vector<double>{0.5, 1.0}));
    // The point is at y = 0 and the line at y = 40, so an area of 0.5 to 1.0 covers y = 20 to 40
    // and the smallest y is 20. The start value only has to exceed every corner.
    int top = 1 << 30;
    for (const POINT& p : ctrl->image->MaskPolygon()) top = std::min<int>(top, p.y);
    EXPECT_EQ(top, 20) << "half way from the point to the line";

    // An empty array clears the polygon and keeps the type.
    VARIANT empty = IntArray({});
    ASSERT_EQ(c.Method(u"SetMaskPolygon", {empty}), S_OK);
    EXPECT_TRUE(ctrl->image->MaskPolygon().empty());
    EXPECT_EQ(c.Get(u"MaskType"), 2);
    // The arrays stay the caller's after a call, which is why five could be passed to two controls
    // before being cleared here.
    VariantClear(&five);
    VariantClear(&triangle);
    VariantClear(&empty);
}

// Outside the polygon the display shows a quarter of the intensity.
TEST(ImageCtrlMasks, MaskDimsTheDisplayOutsideThePolygon) {
    Control c(100, 100);
    ASSERT_EQ(c.Put(u"Appearance", Var(0)), S_OK);
    ASSERT_EQ(c.Method(u"NewImage", {Var(100), Var(100), Var(8)}), S_OK);
    // Unstretched, the 100 x 100 image matches the control's size, so the pixels read below can be
    // taken as image coordinates.
    ASSERT_EQ(c.Put(u"Stretch", VarB(0)), S_OK);
    ASSERT_EQ(c.Method(u"Fill", {Var(0x00C8C8C8)}), S_OK);
    VARIANT square = IntArray({20, 20, 80, 20, 80, 80, 20, 80});
    ASSERT_EQ(c.Method(u"SetMaskPolygon", {square}), S_OK);
    VariantClear(&square);
    {
        Shot s(c, 100, 100);
        EXPECT_EQ(s.Rgb(50, 50), 0xC8C8C8u) << "without ShowMasked nothing is dimmed";
        EXPECT_EQ(s.Rgb(5, 5), 0xC8C8C8u);
    }
    ASSERT_EQ(c.Put(u"ShowMasked", VarB(-1)), S_OK);
    Shot s(c, 100, 100);
    EXPECT_EQ(s.Rgb(50, 50), 0xC8C8C8u);
    EXPECT_EQ(s.Rgb(5, 5), 0x323232u) << "200 >> 2";
    // This pixel lies level with the square but right of its edge at x = 80, so dimming is checked
    // on a second side.
    EXPECT_EQ(s.Rgb(95, 50), 0x323232u);
}

// Bad geometry never crashes the paint: a band far outside the image, a
// polygon of one or two points, a band line of length 0 through its point.
TEST(ImageCtrlMasks, BadGeometryIsDrawnSafely) {
    Control c(64, 64);
    ASSERT_EQ(c.Put(u"Appearance", Var(0)), S_OK);
    ASSERT_EQ(c.Method(u"NewImage", {Var(64), Var(64), Var(8)}), S_OK);
    ASSERT_EQ(c.Put(u"Stretch", VarB(0)), S_OK);
    ASSERT_EQ(c.Method(u"Fill", {Var(0x00808080)}), S_OK);
    ASSERT_EQ(c.Put(u"ShowMasked", VarB(-1)), S_OK);
    // One point or two enclose no area. The check accepts a plain or a dimmed pixel and only
    // requires that something was painted.
    for (std::vector<LONG> points : {std::vector<LONG>{10, 10}, std::vector<LONG>{10, 10, 50, 50}}) {
        VARIANT v = IntArray(points);
        ASSERT_EQ(c.Method(u"SetMaskPolygon", {v}), S_OK);
        VariantClear(&v);
        Shot s(c, 64, 64);
        EXPECT_NE(s.Rgb(32, 5), 0x555555u) << "painted";
    }
    ASSERT_EQ(c.Put(u"MaskType", Var(2)), S_OK);
    // Differences between these coordinates exceed 32 bits: big - (-big) is 4294967294. MaskType
    // is already 2, so the band is the mask while these values arrive.
    const LONG big = 2147483647;
    ASSERT_EQ(c.Method(u"SetMaskBandPoint", {Var(big), Var(-big)}), S_OK);
    ASSERT_EQ(c.Method(u"SetMaskBandLine", {Var(-big), Var(0), Var(big), Var(0)}), S_OK);
    // Bounds far outside 0 to 1 are accepted too. The shot that follows compares no pixel:
    // completing the paint is the test.
    ASSERT_EQ(c.Method(u"SetMaskBandActiveArea", {VarF(-1e30f), VarF(1e30f)}), S_OK);
    { Shot s(c, 64, 64); }
    // Point and both line ends coincide, leaving no direction or distance to span a band.
    ASSERT_EQ(c.Method(u"SetMaskBandPoint", {Var(5), Var(5)}), S_OK);
    ASSERT_EQ(c.Method(u"SetMaskBandLine", {Var(5), Var(5), Var(5), Var(5)}), S_OK);
    EXPECT_TRUE(c.Object()->image->MaskPolygon().empty()) << "a line of length 0 through the point: no band";
    Shot s(c, 64, 64);
    // ShowMasked is still on, yet the pixel keeps its full 0x80: an empty polygon dims nothing.
    EXPECT_EQ(s.Rgb(32, 32), 0x808080u);
}
