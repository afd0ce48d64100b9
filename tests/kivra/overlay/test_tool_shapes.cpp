// Line, rectangle, ellipse, rounded rectangle and angle tools: the object each
// drawing makes, its geometry in image coordinates and the events in order.
#include "kivra/overlay/CAngleTool.h"
#include "kivra/overlay/CDrawCalibLine.h"
#include "kivra/overlay/CLineTool.h"
#include "kivra/overlay/CRectTool.h"
#include "tool_support.h"

using tool_test::Box;
using tool_test::ToolControl;

namespace {

// Gives an empty list for an object without points, so the size checks in the tests fail cleanly
// before any point is read.
std::vector<POINT> PointsOf(CDrawObj* o) {
    auto* p = dynamic_cast<CPolyPosHolder*>(o);
    return p ? p->Points() : std::vector<POINT>{};
}

// An object without a position leaves the rectangle at zeros, which then fails the comparison with
// the expected edges.
RECT RectOf(CDrawObj* o) {
    RECT r{};
    if (auto* p = dynamic_cast<CPositionHolder*>(o)) p->GetRect(r);
    return r;
}

// The result of the cast is not checked, so the argument must be a live object that has a
// CObjStatusHolder.
bool BeingCreated(CDrawObj* o) { return dynamic_cast<CObjStatusHolder*>(o)->IsBeingCreated(); }

// The do-while makes the two checks one statement, so the macro can be the body of a loop without
// braces, as in the angle test. It evaluates p twice, so p must have no side effects.
#define EXPECT_POINT(p, X, Y) \
    do {                      \
        EXPECT_EQ((p).x, X);  \
        EXPECT_EQ((p).y, Y);  \
    } while (0)

}  // namespace

TEST(LineTool, DragDrawsOneSegmentInImageCoordinatesUnderZoomAndPan) {
    struct Case {
        float zoom;
        int panX, panY;
        POINT a, b;
    };
    // Device points; image point = (device - pan) / zoom.
    const Case cases[] = {{1.0f, 0, 0, {10, 10}, {110, 50}}, {2.0f, 10, 20, {30, 40}, {110, 100}}};
    for (const Case& k : cases) {
        // In the second case (30,40) becomes ((30 - 10) / 2, (40 - 20) / 2) = (10,10), and
        // (110,100) becomes (50,40).
        SCOPED_TRACE(k.zoom);
        ToolControl c;
        c.SetZoom(k.zoom);
        c.SetPan(k.panX, k.panY);
        c.SetLineWidth(3);
        CLineTool& t = *static_cast<CLineTool*>(c.FindTool(plkToolLine));
        c.tool = &t;
        c.events.clear();
        c.Down(k.a.x, k.a.y);
        // A halfway move that is off the final line. The end point is replaced by each move and
        // not added to, so the segment still has two points.
        c.Move((k.a.x + k.b.x) / 2, k.a.y);
        c.Move(k.b.x, k.b.y);
        c.Up(k.b.x, k.b.y);
        CDrawObj* line = c.LastObject();
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->GetType(), plkToolLine);
        auto pts = PointsOf(line);
        ASSERT_EQ(pts.size(), 2u);
        EXPECT_POINT(pts[0], LONG((k.a.x - k.panX) / k.zoom), LONG((k.a.y - k.panY) / k.zoom));
        EXPECT_POINT(pts[1], LONG((k.b.x - k.panX) / k.zoom), LONG((k.b.y - k.panY) / k.zoom));
        EXPECT_EQ(line->CPenHolder::GetColor(), c.foreColor);
        EXPECT_EQ(line->CPenHolder::GetWidth(), 3);
        EXPECT_FALSE(BeingCreated(line));
        // The list must be checked before events[0] is read, since indexing an empty vector is
        // undefined.
        ASSERT_EQ(c.Names(), std::vector<std::string>{"NewObject"});
        EXPECT_EQ(c.events[0].id, line->GetId());
        EXPECT_FALSE(t.IsCapturing());
        EXPECT_FALSE(t.IsCreating());
    }
}

TEST(LineTool, ClickClickDrawsASegmentWhoseEndFollowsTheMouse) {
    ToolControl c;
    CDrawTool* t = c.FindTool(plkToolLine);
    c.tool = t;
    // A press and release at one point does not finish the segment. It stays selected and in
    // creation, nothing is announced, and the capture is kept although no button is down.
    c.Click(20, 20);
    EXPECT_TRUE(c.events.empty());
    CDrawObj* line = c.LastObject();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(BeingCreated(line));
    EXPECT_TRUE(c.IsSelected(line));
    EXPECT_TRUE(t->IsCapturing());
    c.Move(35, 30, 0);
    EXPECT_POINT(PointsOf(line)[1], 35, 30);
    c.Move(40, 20, 0);
    // This click is 20 pixels from the start and finishes the same object that the first click
    // made, so the pointer taken earlier still serves for the checks.
    c.Click(40, 20);
    EXPECT_EQ(c.Names(), std::vector<std::string>{"NewObject"});
    auto pts = PointsOf(line);
    EXPECT_POINT(pts[0], 20, 20);
    EXPECT_POINT(pts[1], 40, 20);
    EXPECT_FALSE(t->IsCapturing());
}

TEST(LineTool, SmallClickOnAnotherObjectDropsTheSegmentAndSelectsTheObject) {
    // The press makes the new segment the only selection, so at the release
    // any other object is unselected and the select tool takes the click.
    for (bool preselected : {false, true}) {
        SCOPED_TRACE(preselected);
        ToolControl c;
        auto* box = new Box(RECT{50, 50, 80, 80});
        c.AddObject(box, false, 0);
        if (preselected) c.SelectObject(box, false);
        c.tool = c.FindTool(plkToolLine);
        c.events.clear();
        // The press at x = 47 misses the box, whose left edge is at 50, and the release lands on
        // that edge. A drag of 3 pixels still counts as a click, so the box is selected and no
        // line remains.
        c.Down(47, 60);
        c.Up(50, 60);
        EXPECT_EQ(c.GetLayer(0).size(), 1u);  // the segment is gone, without DeleteObject
        EXPECT_EQ(c.Count("DeleteObject"), 0);
        EXPECT_EQ(c.Count("NewObject"), 0);
        EXPECT_TRUE(c.IsSelected(box));
        EXPECT_FALSE(c.tool->IsCapturing());
    }
    ToolControl c;  // on empty image the segment stays in creation
    c.tool = c.FindTool(plkToolLine);
    // The same 3 pixel drag with nothing underneath. Only what lies under the release differs from
    // the loop above.
    c.Down(147, 60);
    c.Up(150, 60);
    EXPECT_EQ(c.GetLayer(0).size(), 1u);
    EXPECT_TRUE(BeingCreated(c.LastObject()));
}

TEST(LineTool, AutoScrollMovesTheImageAndTheEndFollowsTheCursor) {
    ToolControl c(200, 150);
    c.tool = c.FindTool(plkToolLine);
    c.Down(100, 75);
    c.Move(195, 75);  // beyond the shrunk client rectangle on the right
    POINT screen{195, 75};
    // A tick carries no mouse position, so the real cursor is placed as well. SetCursorPos takes
    // screen coordinates, hence the conversion.
    ClientToScreen(c.GetHwnd(), &screen);
    SetCursorPos(screen.x, screen.y);
    c.Tick();
    c.Tick();
    // Each tick pans by 10 pixels to the left and reports it. With the pan at -20, device x 195 is
    // image x 195 + 20 = 215, so the end moved although the mouse stood still.
    EXPECT_EQ(c.GetPan().x, -20);
    EXPECT_EQ(c.Count("PanChanged"), 2);
    // The end is the image point now under the cursor.
    EXPECT_POINT(PointsOf(c.LastObject())[1], 215, 75);
    c.Up(195, 75);
    EXPECT_EQ(c.Count("NewObject"), 1);
}

TEST(LineTool, CursorIsTheArrowOverAnObjectElseTheCross) {
    ToolControl c;
    c.AddObject(new Box(RECT{50, 50, 80, 80}), false, 0);
    CDrawTool* t = c.FindTool(plkToolLine);
    c.tool = t;
    c.Move(60, 60, 0);
    // The arrow over an object matches what a click there does: it selects the object instead of
    // starting a line.
    EXPECT_EQ(t->GetCursor(), LoadCursorA(0, IDC_ARROW));
    c.Move(10, 10, 0);
    EXPECT_EQ(t->GetCursor(), LoadCursorA(0, IDC_CROSS));
    // The mouse is still over empty image, so this shows that the calibration tool has a cursor of
    // its own.
    EXPECT_NE(c.FindTool(plkToolCalibration)->GetCursor(), LoadCursorA(0, IDC_CROSS));
}

TEST(LineTool, RightPressAbandonsTheSegmentSilently) {
    ToolControl c;
    c.tool = c.FindTool(plkToolLine);
    c.Click(20, 20);
    c.Move(60, 60, 0);
    // The segment was never announced, so it leaves the layer without any event, and the capture
    // is given back.
    c.RDown(60, 60);
    EXPECT_TRUE(c.GetLayer(0).empty());
    EXPECT_TRUE(c.events.empty());
    EXPECT_FALSE(c.tool->IsCapturing());
}

TEST(LineTool, CalibrationLineIsThinAndDottedAndFromPointsHasTheOwnersPen) {
    ToolControl c;
    c.SetLineWidth(5);
    CDrawTool* t = c.FindTool(plkToolCalibration);
    c.tool = t;
    c.Down(10, 10);
    c.Up(90, 10);
    CDrawObj* calib = c.LastObject();
    ASSERT_NE(dynamic_cast<CDrawCalibLine*>(calib), nullptr);
    EXPECT_EQ(calib->CPenHolder::GetWidth(), 1);
    // Windows draws the simple dotted pen style only at a width of 1, so a drawn calibration line
    // cannot take the owner's width of 5.
    EXPECT_EQ(calib->CPenHolder::GetStyle(), PS_DOT);
    const int32_t v[] = {1, 2, 30, 40};
    // A line needs four values, so three give no object. With all four, the line takes the owner's
    // width of 5, unlike the drawn one.
    EXPECT_EQ(t->CreateObjectFromPoints(v, 3, false), nullptr);
    CDrawObj* line = t->CreateObjectFromPoints(v, 4, false);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetType(), plkToolCalibration);
    EXPECT_EQ(line->CPenHolder::GetWidth(), 5);
    EXPECT_EQ(line->CPenHolder::GetColor(), c.foreColor);
    EXPECT_FALSE(BeingCreated(line));
    EXPECT_POINT(PointsOf(line)[1], 30, 40);
    EXPECT_EQ(c.FindTool(plkToolArrow)->CreateObjectFromPoints(v, 4, true)->GetType(), plkToolArrow);
    // The calibration line made from points passed false and so adds no event.
    EXPECT_EQ(c.Count("NewObject"), 2);  // the drawn line and the notified arrow
}

TEST(RectTools, DragDrawsTheShapeWithTheOwnersColoursAndNormalisesIt) {
    struct Case {
        int32_t tool;
        int32_t type;
        POINT a, b;
        RECT expect;
    };
    // The ellipse is dragged from its bottom right corner (60,40) up to (10,10) and must still be
    // stored as (10,10,60,40), with left below right and top below bottom.
    const Case cases[] = {{plkToolRect, plkToolRect, {10, 10}, {60, 40}, {10, 10, 60, 40}},
                          {plkToolEllipse, plkToolEllipse, {60, 40}, {10, 10}, {10, 10, 60, 40}},
                          {plkToolRoundRect, plkToolRoundRect, {5, 50}, {45, 90}, {5, 50, 45, 90}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.tool);
        ToolControl c;
        c.SetFilled(true);
        // A COLORREF keeps red in its lowest byte, so this is red. It also has to reach the brush
        // and not the pen, which is checked against foreColor.
        c.fillColor = 0x0000FF;
        c.tool = c.FindTool(k.tool);
        c.Down(k.a.x, k.a.y);
        c.Move(k.b.x, k.b.y);
        c.Up(k.b.x, k.b.y);
        CDrawObj* shape = c.LastObject();
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->GetType(), k.type);
        RECT r = RectOf(shape);
        EXPECT_EQ(r.left, k.expect.left);
        EXPECT_EQ(r.top, k.expect.top);
        EXPECT_EQ(r.right, k.expect.right);
        EXPECT_EQ(r.bottom, k.expect.bottom);
        EXPECT_TRUE(shape->CBrushHolder::IsFilled());
        EXPECT_EQ(shape->CBrushHolder::GetColor(), 0x0000FFu);
        EXPECT_EQ(shape->CPenHolder::GetColor(), c.foreColor);
        EXPECT_EQ(c.Names(), std::vector<std::string>{"NewObject"});
    }
}

TEST(RectTools, ClickGoesOnUntilAClickFivePixelsAwayAndRightPressCancels) {
    for (int32_t tool : {plkToolRect, plkToolRoundRect}) {
        ToolControl c;
        c.tool = c.FindTool(tool);
        c.Click(10, 10);
        EXPECT_TRUE(c.events.empty());
        // After the first click the free corner follows the mouse with no button held, so the
        // right edge is at 30 before anything is finished.
        c.Move(30, 25, 0);
        EXPECT_EQ(RectOf(c.LastObject()).right, 30);
        // This click is 30 pixels to the right of the start but at the same height. Distance along
        // one axis is enough to finish.
        c.Click(40, 10);
        EXPECT_EQ(c.Count("NewObject"), 1) << tool;
        c.Click(70, 70);
        // The click at (70,70) began a second shape. The right press removes only that one,
        // without an event, and the finished shape stays.
        c.RDown(70, 70);
        EXPECT_EQ(c.GetLayer(0).size(), 1u);
        EXPECT_EQ(c.Count("DeleteObject"), 0);
    }
}

TEST(RectTools, CreateObjectFromPointsNeedsTheirValues) {
    ToolControl c;
    const int32_t v[] = {1, 2, 30, 40, 7, 9};
    EXPECT_EQ(c.FindTool(plkToolRect)->CreateObjectFromPoints(v, 3, true), nullptr);
    // A rounded rectangle takes six values, two more than a plain one, so five are refused. The
    // refused calls ask for an event too, but fire none.
    EXPECT_EQ(c.FindTool(plkToolRoundRect)->CreateObjectFromPoints(v, 5, true), nullptr);
    CDrawObj* e = c.FindTool(plkToolEllipse)->CreateObjectFromPoints(v, 4, true);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetType(), plkToolEllipse);
    EXPECT_EQ(RectOf(e).right, 30);
    auto* rr = dynamic_cast<CDrawRRect*>(c.FindTool(plkToolRoundRect)->CreateObjectFromPoints(v, 6, false));
    ASSERT_NE(rr, nullptr);
    EXPECT_FALSE(BeingCreated(rr));
    // The ellipse passed true and the rounded rectangle false, so the only event carries the
    // ellipse's id.
    ASSERT_EQ(c.Names(), std::vector<std::string>{"NewObject"});
    EXPECT_EQ(c.events[0].id, e->GetId());
}

TEST(AngleTools, ClicksPlaceThePointsAndTheLastClickFinishes) {
    struct Case {
        int32_t tool;
        std::vector<POINT> clicks;
    };
    const Case cases[] = {{plkToolAngle3pt, {{10, 10}, {50, 10}, {50, 50}}},
                          {plkToolAngle, {{10, 10}, {50, 10}, {10, 60}, {70, 80}}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.tool);
        ToolControl c;
        c.tool = c.FindTool(k.tool);
        for (size_t i = 0; i < k.clicks.size(); ++i) {
            // Checked before each click, so an angle that finished one click too early would fail
            // here: the first tool needs three clicks and the second four.
            EXPECT_EQ(c.Count("NewObject"), 0);
            // The first click has no point to drag along. Before each later one the mouse moves
            // with no button held, as a user's would, and the click then fixes the point there.
            if (i > 0) c.Move(k.clicks[i].x, k.clicks[i].y, 0);
            c.Click(k.clicks[i].x, k.clicks[i].y);
        }
        ASSERT_EQ(c.Names(), std::vector<std::string>{"NewObject"});
        auto pts = PointsOf(c.LastObject());
        // The sizes must agree first, because the loop below uses the same index for both lists.
        ASSERT_EQ(pts.size(), k.clicks.size());
        for (size_t i = 0; i < pts.size(); ++i) EXPECT_POINT(pts[i], k.clicks[i].x, k.clicks[i].y);
        EXPECT_FALSE(c.tool->IsCapturing());
    }
}

TEST(AngleTools, RightPressDeletesTheUnfinishedAngleAndDragDoesNotFinish) {
    ToolControl c;
    c.tool = c.FindTool(plkToolAngle3pt);
    c.Down(10, 10);
    c.Move(40, 40);
    c.Up(40, 40);  // a release does nothing: the second point follows the mouse
    EXPECT_TRUE(BeingCreated(c.LastObject()));
    EXPECT_TRUE(c.tool->IsCapturing());
    // This click fixes the second point, so the right press comes while the third is still open.
    // The whole angle goes, including the points already placed.
    c.Click(40, 40);
    c.RDown(60, 60);
    EXPECT_TRUE(c.GetLayer(0).empty());
    EXPECT_TRUE(c.events.empty());
}

TEST(AngleTools, CreateObjectFromPointsNeedsTwoValuesPerPoint) {
    ToolControl c;
    const int32_t v[] = {1, 2, 3, 4, 5, 6, 7, 8};
    CDrawTool* t = c.FindTool(plkToolAngle);
    EXPECT_EQ(t->CreateObjectFromPoints(v, 7, false), nullptr);
    CDrawObj* a = t->CreateObjectFromPoints(v, 8, false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(PointsOf(a).size(), 4u);
    // The three-point tool needs six values and ignores the two left over, while the four-point
    // tool above refuses seven.
    EXPECT_EQ(PointsOf(c.FindTool(plkToolAngle3pt)->CreateObjectFromPoints(v, 8, false)).size(), 3u);
}

TEST(ShapeTools, ObjectsDeletedUnderACreationAreForgotten) {
    // Loading an image deletes every object without asking the tools.
    for (int32_t tool : {plkToolLine, plkToolRect, plkToolAngle3pt, plkToolPolyline, plkToolRoi, plkToolSelection}) {
        SCOPED_TRACE(tool);
        ToolControl c;
        c.tool = c.FindTool(tool);
        c.Click(20, 20);
        // The click may leave a shape in creation and this press holds the button down, so the
        // deletion strikes in the middle of a gesture.
        c.Down(20, 20);
        c.Move(30, 40);
        // From here on, a pointer to the shape kept by the tool would dangle. The move, release,
        // right press and Cancel that follow must all go through without touching it.
        c.DeleteAllObjects(-1);
        c.Move(35, 45);
        c.Up(60, 60);
        c.RDown(60, 60);
        c.tool->Cancel();
        c.Down(10, 10);
        c.Move(50, 50);
        c.Up(50, 50);
        // The new drag shows that the tool still works. At most one object may remain: a band
        // leaves none, while other tools may leave their new shape.
        EXPECT_LE(c.GetLayer(0).size(), 1u);
    }
}
