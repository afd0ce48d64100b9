// What the shapes paint, and the text object as a label.
#include <cmath>

#include "kivra/overlay/CDrawArrow.h"
#include "kivra/overlay/CDrawCounter.h"
#include "kivra/overlay/CDrawLine.h"
#include "kivra/overlay/CDrawMarker.h"
#include "kivra/overlay/CDrawPosition.h"
#include "kivra/overlay/CDrawRRect.h"
#include "kivra/overlay/CDrawRect.h"
#include "kivra/overlay/CDrawText.h"
#include "shape_support.h"

using overlay_test::Canvas;
using overlay_test::FakeControl;

TEST(ShapeDraw, ArrowHeadsFollowTheLength) {
    struct Case {
        POINT to;
        POINT a, b;
    };
    const Case cases[] = {
        {{100, 0}, {80, 5}, {80, -5}},       // h raised to 20
        {{1000, 0}, {950, 12}, {950, -12}},  // h capped at 50
        {{0, 3}, {-5, -17}, {5, -17}},       // length 3: h = 20
    };
    for (const Case& c : cases) {
        CDrawArrow arrow;
        arrow.AddPoint({0, 0}, true);
        arrow.AddPoint(c.to, true);
        Canvas canvas(8, 8);
        arrow.Draw(canvas.dc);
        EXPECT_EQ(arrow.GetHeadA().x, c.a.x);
        EXPECT_EQ(arrow.GetHeadA().y, c.a.y);
        EXPECT_EQ(arrow.GetHeadB().x, c.b.x);
        EXPECT_EQ(arrow.GetHeadB().y, c.b.y);
    }
    // Length 2 draws nothing at all; an undrawn arrow's bounds reach the origin.
    CDrawArrow tiny;
    tiny.AddPoint({3, 3}, true);
    tiny.AddPoint({5, 3}, true);
    RECT b;
    tiny.GetBounds(b);
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.top, 0);
    Canvas canvas(10, 10);
    canvas.Fill(0xFFFFFF);
    tiny.Draw(canvas.dc);
    EXPECT_EQ(canvas.Map(0xFFFFFF).find('.'), std::string::npos);
}

TEST(ShapeDraw, CounterCrossLeavesThePointEmpty) {
    PHOutStream out;
    out.WriteU16(2);
    for (int32_t v : {1, int(plkCounterDiagonalCross), 0, 1, 1, 10, 10, 0}) out.WriteI32(v);
    CDrawCounter counter;
    PHInStream in(out.Data().data(), out.Size());
    int32_t remaining = int32_t(out.Size());
    counter.Read(in, remaining);
    ASSERT_EQ(counter.GetPointCount(), 1);
    Canvas c(21, 21);
    c.Fill(0xFFFFFF);
    counter.Draw(c.dc);
    EXPECT_EQ(c.Px(10, 10), 0xFFFFFFu);
    // Strokes toward (9, 9), (11, 9), (9, 11), (11, 11): those ends are not painted.
    for (POINT p : {POINT{8, 8}, POINT{12, 8}, POINT{8, 12}, POINT{12, 12}, POINT{7, 7}, POINT{13, 13}})
        EXPECT_EQ(c.Px(p.x, p.y), 0u) << p.x << "," << p.y;
    for (POINT p : {POINT{9, 9}, POINT{11, 11}, POINT{10, 9}}) EXPECT_EQ(c.Px(p.x, p.y), 0xFFFFFFu);
    EXPECT_TRUE(counter.HitTest({12, 12}));
    EXPECT_FALSE(counter.HitTest({9, 9}));
}

TEST(ShapeDraw, SelectedMarksAndProbesDrawDifferentlyAndComeBack) {
    CDrawPosition mark(RECT{4, 4, 16, 16});
    mark.CPenHolder::SetColor(RGB(255, 0, 0));
    mark.SetSelected(true);
    Canvas c(20, 20);
    mark.Draw(c.dc);
    EXPECT_EQ(c.Px(10, 10), 0xFFFFFFu);  // filled white while selected
    EXPECT_FALSE(mark.CBrushHolder::IsFilled());
    EXPECT_EQ(mark.CBrushHolder::GetColor(), 0x00FFFFFFu);

    CDrawRect probe(RECT{2, 2, 18, 18});
    probe.SetProbe(true);
    probe.SetSelected(true);
    EXPECT_EQ(probe.GetHandleCount(), 0);
    Canvas p(20, 20);
    probe.Draw(p.dc);
    EXPECT_EQ(probe.CBrushHolder::GetStyle(), int(BS_SOLID));
    std::string map = p.Map(0xFFFFFF);
    EXPECT_NE(map.find('#'), std::string::npos);  // white behind the hatching
}

TEST(ShapeDraw, MarkerTintsLikeAHighlighter) {
    CDrawMarker marker;
    EXPECT_EQ(marker.GetWidth(), 3);
    EXPECT_EQ(marker.CPenHolder::GetLogPen().lopnWidth.x, 9);
    marker.CPenHolder::SetColor(RGB(255, 255, 0));
    marker.AddPoint({2, 10}, true);
    marker.AddPoint({28, 10}, true);
    Canvas c(30, 20);
    c.Fill(0x808080);
    marker.Draw(c.dc);
    EXPECT_EQ(c.Px(15, 10), 0x808000u);  // screen AND pen: gray keeps its red and green
    EXPECT_EQ(c.Px(15, 2), 0x808080u);
}

TEST(ShapeDraw, TextLabelShowsTheMeasurementAndFitsItsText) {
    FakeControl owner;
    auto* line = new CDrawLine();
    line->AddPoint({0, 0}, true);
    line->AddPoint({30, 40}, true);
    owner.AddObject(line, false, 0);
    auto* label = new CDrawText(RECT{5, 5, 5, 5});
    label->SetFontHolder(new CFontHolder(overlay_test::TestLogFont()));
    label->SetLabelType(plkLabelMeasureLength);
    owner.AddObject(label, false, 0);
    line->SetLabel(label);
    EXPECT_TRUE(line->UpdateLabel());
    EXPECT_STREQ(label->GetText(), "Length: 50.00");
    RECT fitted;
    label->GetRect(fitted);
    EXPECT_GT(fitted.right - fitted.left, 5);

    // Drawing trims the rectangle to the exact extent: 5 less each way than the fit.
    Canvas c(200, 40);
    label->Draw(c.dc);
    RECT drawn;
    label->GetRect(drawn);
    EXPECT_EQ(drawn.right, fitted.right - 5);
    EXPECT_EQ(drawn.bottom, fitted.bottom - 5);

    // Kind 2 takes the labelled object's pen colour; free text is never rebuilt.
    line->CPenHolder::SetColor(RGB(0, 0, 255));
    label->RefreshLabelText(2);
    EXPECT_EQ(label->GetTextColor(), RGB(0, 0, 255));
    label->SetLabelType(plkLabelText);
    label->SetText("note");
    line->UpdateLabel();
    EXPECT_STREQ(label->GetText(), "note");
}

TEST(ShapeDraw, RoundedRectangleCornerHandleSetsTheCorners) {
    CDrawRRect r(RECT{0, 0, 100, 60});
    EXPECT_EQ(r.GetHandleCount(), 9);
    POINT h;
    r.GetHandlePoint(h, 9);
    EXPECT_EQ(h.x, 92);  // 16 x 16 corners by default
    EXPECT_EQ(h.y, 52);
    r.MoveHandle(9, 50, 30);
    EXPECT_EQ(r.GetCornerSize().cx, 100);
    EXPECT_EQ(r.GetCornerSize().cy, 60);
    r.MoveHandle(9, 500, 500);
    EXPECT_EQ(r.GetCornerSize().cx, 2);
    EXPECT_EQ(r.GetCornerSize().cy, 2);
    RECT rect;
    r.GetRect(rect);
    EXPECT_EQ(rect.right, 100);  // the rectangle itself stays
    // A click hits inside the rounded shape only.
    r.SetCornerSize(60, 60);
    EXPECT_TRUE(r.HitTest({50, 30}));
    EXPECT_FALSE(r.HitTest({1, 1}));
}

TEST(ShapeDraw, ATallerFontKeepsTheBaseline) {
    CDrawText t(RECT{10, 50, 10, 50});
    t.SetFontHolder(new CFontHolder(overlay_test::TestLogFont()));
    t.SetText("Hxg");
    SIZE s;
    int32_t ascentBefore = 0, ascentAfter = 0;
    t.MeasureText(s, ascentBefore);
    LOGFONTA big = overlay_test::TestLogFont();
    big.lfHeight = 40;
    t.SetFont(big);
    t.MeasureText(s, ascentAfter);
    ASSERT_GT(ascentAfter, ascentBefore);
    RECT r;
    t.GetRect(r);
    EXPECT_EQ(r.top + ascentAfter, 50 + ascentBefore);
    EXPECT_EQ(r.right - r.left, s.cx + 5);
    EXPECT_EQ(r.bottom - r.top, s.cy + 5);
}
