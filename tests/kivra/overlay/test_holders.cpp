// Pens, brushes and fonts with use counts, status bits, rectangles, handles,
// the drawing protocol and label links.
#include "overlay_support.h"

using overlay_test::Canvas;
using overlay_test::FakeControl;
using overlay_test::TestBox;
using overlay_test::TestLabel;

TEST(Holders, HandlesLiveOnlyWhileUsesHoldThem) {
    CPenHolder pen;
    EXPECT_EQ(pen.GetStyle(), int(PS_SOLID));
    EXPECT_EQ(pen.GetWidth(), 1);
    EXPECT_EQ(pen.GetColor(), 0u);
    HPEN h = pen.GetPen();
    ASSERT_NE(h, 0u);
    EXPECT_EQ(pen.GetPen(), h);  // the second use shares the handle
    EXPECT_EQ(pen.GetUseCount(), 2);
    pen.SetColor(0xFF);  // does not touch the handle in use
    EXPECT_EQ(pen.GetHandleValue(), h);
    pen.ReleaseHandle();
    pen.ReleaseHandle();
    EXPECT_EQ(pen.GetHandleValue(), 0u);
    EXPECT_EQ(GetObjectType(h), 0u);  // deleted with the last use
    pen.Release();                    // at 0 it stays 0
    EXPECT_EQ(pen.GetUseCount(), 0);

    CBrushHolder brush;
    EXPECT_FALSE(brush.IsFilled());
    EXPECT_EQ(brush.GetColor(), 0xFFFFFFu);
    brush.SetStyle(BS_HATCHED);
    EXPECT_EQ(brush.GetLogBrush().lbHatch, ULONG_PTR(HS_BDIAGONAL));
    brush.SetFilled(true);
    EXPECT_EQ(brush.GetStyle(), int(BS_SOLID));

    CFontHolder font(overlay_test::TestLogFont());
    CFontHolder half(font, 0.5f);
    LOGFONTA lf;
    half.GetLogFont(lf);
    EXPECT_EQ(lf.lfHeight, 7);
    EXPECT_TRUE(half.IsTransparent());
    EXPECT_EQ(half.GetBackColor(), 0xFFFFFFu);
}

TEST(Holders, MoveHandleKeepsOneUnitAndMirrorAndHitTestUseTheStoredRectangle) {
    TestBox box({0, 0, 10, 10});
    box.MoveHandle(5, 20, 30);
    RECT r = box.Rect();
    EXPECT_EQ(r.left, 9);
    EXPECT_EQ(r.top, 9);
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.bottom, 10);
    EXPECT_TRUE(box.IsScaling());
    EXPECT_TRUE(box.IsMoving());

    TestBox m({10, 20, 30, 40});
    m.MirrorX({512, 512});
    EXPECT_TRUE(RectsEqual(m.Rect(), RECT{482, 20, 502, 40}));

    TestBox inverted({10, 10, 0, 0});
    EXPECT_EQ(inverted.HitTestHandles(5, 5, false), 0);
    EXPECT_TRUE(inverted.HitTest({5, 5}));  // the plain hit test normalises

    TestBox h({10, 20, 31, 41});
    POINT p;
    const POINT expected[9] = {{20, 30}, {31, 41}, {20, 41}, {10, 41}, {31, 30},
                               {10, 20}, {20, 20}, {31, 20}, {10, 30}};
    for (int i = 0; i <= 8; ++i) {
        h.GetHandlePoint(p, i);
        EXPECT_EQ(p.x, expected[i].x) << i;
        EXPECT_EQ(p.y, expected[i].y) << i;
    }
    EXPECT_EQ(h.HitTestHandles(9, 19, true), 5);  // without a window the squares stay in logical units
}

TEST(Holders, StatusBitsAreTheirOwn) {
    TestBox b;
    b.SetBeingCreated(true);
    b.SetSelected(true);
    b.SetProbe(true);
    EXPECT_EQ(b.GetStatusWord(), (1u << 2) | (1u << 3) | (1u << 11));
    b.SetSelected(false);
    EXPECT_FALSE(b.IsSelected());
    EXPECT_TRUE(b.IsProbe());
}

TEST(Holders, ObjectDrawsItsOutlineWithItsPenAndRestoresTheDC) {
    FakeControl owner;
    auto* box = new TestBox({2, 2, 8, 7});
    owner.AddObject(box, false, 0);
    box->CPenHolder::SetColor(0x0000FF);  // red
    Canvas cv(10, 9);
    SetBkMode(cv.dc, OPAQUE);
    box->Draw(cv.dc);
    EXPECT_EQ(cv.Map(0xFF0000),
              "..........\n"
              "..........\n"
              "..######..\n"
              "..#....#..\n"
              "..#....#..\n"
              "..#....#..\n"
              "..######..\n"
              "..........\n"
              "..........\n");
    EXPECT_EQ(GetBkMode(cv.dc), OPAQUE);  // a hollow object put the mode back
    EXPECT_EQ(box->CPenHolder::GetUseCount(), 0);

    // A hidden pen draws white; a filled brush fills the inside.
    box->CPenHolder::Hide();
    box->CBrushHolder::SetFilled(true);
    box->CBrushHolder::SetColor(0x00FF00);
    box->Draw(cv.dc);
    EXPECT_EQ(cv.Px(2, 2), 0xFFFFFFu);
    EXPECT_EQ(cv.Px(4, 4), 0x00FF00u);
    EXPECT_EQ(box->CBrushHolder::GetUseCount(), 0);
}

TEST(Holders, HandlesDrawAtFixedDeviceSizeAndNotForOtherModes) {
    FakeControl owner;
    owner.SetStretch(false);
    auto* box = new TestBox({2, 2, 12, 12});
    owner.AddObject(box, false, 0);
    Canvas cv(20, 20);
    cv.Fill(0x808080);
    box->DrawHandles(cv.dc, 0);
    box->DrawHandles(cv.dc, 3);
    EXPECT_EQ(cv.Map(0x808080).find('.'), std::string::npos);
    box->DrawHandles(cv.dc, 1);
    // Handle 5 at (2, 2): white square from (-1, -1) to (5, 5), black one inside offset by one.
    EXPECT_EQ(cv.Px(4, 0), 0xFFFFFFu);
    EXPECT_EQ(cv.Px(0, 4), 0xFFFFFFu);
    EXPECT_EQ(cv.Px(5, 5), 0x000000u);
}

TEST(Holders, LabelLinksAndLabelRectangle) {
    FakeControl owner;
    auto* obj = new TestBox({30, 40, 60, 60});
    auto* label = new TestLabel(plkLabelId);
    owner.AddObject(obj, false, 0);
    obj->SetLabel(label);
    EXPECT_EQ(label->GetOwnerObject(), obj);
    obj->RemoveLabel();
    EXPECT_FALSE(obj->HasLabel());
    EXPECT_EQ(label->GetOwnerObject(), obj);  // the other side is kept
    delete label;

    RECT empty, m;
    obj->GetLabelRect(empty, "", false);
    obj->GetLabelRect(m, "M", false);
    EXPECT_TRUE(RectsEqual(empty, m));
    EXPECT_EQ(m.left, 30);
    EXPECT_EQ(m.bottom - m.top - 5 + 2, 40 - m.top);  // text height + 2 above the object
}

TEST(Holders, LabelRectStaysInsideTheClientArea) {
    FakeControl owner(200, 100);
    owner.SetStretch(false);
    owner.SetPanOutside(true);
    auto* obj = new TestBox({190, 0, 199, 10});
    owner.AddObject(obj, false, 0);
    RECT r;
    obj->GetLabelRect(r, "Length: 12.50", true);
    EXPECT_EQ(r.top, 1);  // one unit below the client top
    EXPECT_LE(r.right - 5, 199);
}

TEST(Holders, HandlesKeepTheirDeviceSizeInStretchModeAndTheMappingIsRestored) {
    FakeControl owner(256, 128);
    owner.SetImageSize(512, 512);  // fitted at 0.25, centred 64 device pixels in
    auto* box = new TestBox({0, 100, 512, 400});
    owner.AddObject(box, false, 0);
    Canvas cv(256, 128);
    cv.Fill(0x808080);
    owner.SetViewMapping(cv.dc);
    box->DrawHandles(cv.dc, 2);
    // Handle 5 at logical (0, 100) is device (64, 25): a white outline on columns 61 and 66,
    // a black one on 62 and 67 (one pixel lower right), hollow inside.
    EXPECT_EQ(cv.Px(61, 24), 0xFFFFFFu);
    EXPECT_EQ(cv.Px(66, 24), 0xFFFFFFu);
    EXPECT_EQ(cv.Px(65, 24), 0x808080u);
    EXPECT_EQ(cv.Px(67, 27), 0x000000u);
    EXPECT_EQ(cv.Px(30, 60), 0x808080u);
    POINT p{512, 512};
    LPtoDP(cv.dc, &p, 1);
    EXPECT_EQ(p.x, 192);
    EXPECT_EQ(p.y, 128);
}
