// Polyline, polygon, marker and scaled poly-polygon tools.
#include "kivra/overlay/CDrawPPolyScaled.h"
#include "kivra/overlay/CPolyTool.h"
#include "tool_support.h"

using tool_test::ToolControl;

namespace {

// An object that has no point list fails the cast, and a null pointer stays null. The loop tests p
// before use, so both cases give an empty list instead of a crash.
std::vector<POINT> PointsOf(CDrawObj* o) {
    auto* p = dynamic_cast<CPolyPosHolder*>(o);
    std::vector<POINT> out;
    for (int i = 0; p && i < p->GetPointCount(); ++i) {
        POINT q;
        p->GetPoint(q, i);
        out.push_back(q);
    }
    return out;
}

// Turns a whole vertex list into one text, so a single comparison checks the number, order and
// coordinates of the points and a failure prints both lists.
std::string Str(const std::vector<POINT>& v) {
    std::string s;
    for (POINT p : v) s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return s;
}

// The click of a user: move there, press, release.
void ClickAt(ToolControl& c, int x, int y) {
    c.Move(x, y, 0);
    c.Click(x, y);
}

}  // namespace

// Four clicks and a double click on the last spot must give four vertices, not five. The clicks
// themselves fire no event; only the finished shape does.
TEST(PolyTools, ClicksAndADoubleClickMakeThePolylineWithoutTheExtraPoint) {
    for (int32_t tool : {plkToolPolyline, plkToolPolygon, plkToolPolygonFilled}) {
        SCOPED_TRACE(tool);
        ToolControl c;
        // The fill is switched on for all three tools, to show that the polyline ignores it while
        // both polygon tools end up filled.
        c.SetFilled(true);
        c.tool = c.FindTool(tool);
        ClickAt(c, 10, 10);
        EXPECT_EQ(c.GetNoSmoothingOnZoomDown(), tool == plkToolPolyline);  // only the polyline draws fast
        ClickAt(c, 50, 10);
        ClickAt(c, 50, 50);
        ClickAt(c, 80, 80);
        EXPECT_TRUE(c.events.empty());
        // Windows reports a double click as press, release, double click, release. The last
        // ClickAt supplied the first two, so these calls complete the sequence, and (80,80) must
        // be stored once only.
        c.DblClk(80, 80);
        c.Up(80, 80);
        ASSERT_EQ(c.Names(), std::vector<std::string>{"NewObject"});
        CDrawObj* shape = c.LastObject();
        // A filled polygon drawn by mouse has the plain polygon type and differs only in its
        // brush. Built from points it keeps the filled type, as CreateObjectFromPointsNeedsPairs
        // checks.
        EXPECT_EQ(shape->GetType(), tool == plkToolPolyline ? plkToolPolyline : plkToolPolygon);
        EXPECT_EQ(Str(PointsOf(shape)), "(10,10)(50,10)(50,50)(80,80)");
        EXPECT_EQ(shape->CBrushHolder::IsFilled(), tool != plkToolPolyline);
        EXPECT_FALSE(c.GetNoSmoothingOnZoomDown());
        EXPECT_FALSE(c.tool->IsCapturing());
    }
}

TEST(PolyTools, AClickExactlyOnTheFirstVertexFinishes) {
    ToolControl c;
    c.tool = c.FindTool(plkToolPolygon);
    ClickAt(c, 10, 10);
    ClickAt(c, 60, 20);
    // No double click is needed here. The closing click stays in the list, so the first vertex
    // appears again as the third point.
    ClickAt(c, 10, 10);
    EXPECT_EQ(c.Count("NewObject"), 1);
    EXPECT_EQ(Str(PointsOf(c.LastObject())), "(10,10)(60,20)(10,10)");
}

TEST(PolyTools, DraggingAddsAPointPerMoveAndShowsTheFreehandCursor) {
    ToolControl c;
    auto* t = static_cast<CPolyTool*>(c.FindTool(plkToolPolyline));
    c.tool = t;
    HCURSOR cross = t->GetCursor();
    c.Down(10, 10);
    // The moves end at (15,20), because 10 + 5 = 15 and 10 + 2 * 5 = 20. The release comes at that
    // same point and adds no vertex.
    for (int i = 1; i <= 5; ++i) c.Move(10 + i, 10 + 2 * i);
    EXPECT_TRUE(t->IsFreehand());
    EXPECT_NE(t->GetCursor(), cross);
    c.Up(15, 20);
    EXPECT_EQ(PointsOf(c.LastObject()).size(), 7u);  // press, follower, five moves
    // The release left the line unfinished. The first move without a button ends freehand mode and
    // brings the cross cursor back.
    c.Move(30, 30, 0);
    EXPECT_FALSE(t->IsFreehand());
    EXPECT_EQ(t->GetCursor(), cross);
}

TEST(PolyTools, AProbeDrawnFreehandReportsEveryPoint) {
    ToolControl c;
    c.tool = c.FindTool(plkToolPolyline);
    c.Down(10, 10);
    // The object exists only once the press has made it, so the probe flag can be set no earlier.
    // From then on each of the two moves reports a change.
    dynamic_cast<CObjStatusHolder*>(c.LastObject())->SetProbe(true);
    c.Move(12, 12);
    c.Move(14, 14);
    EXPECT_EQ(c.Count("ObjectIsChanging"), 2);
    EXPECT_EQ(c.events.back().id, c.LastObject()->GetId());
}

TEST(PolyTools, RightPressRemovesTheShapeAndEndsFastDisplay) {
    ToolControl c;
    c.tool = c.FindTool(plkToolPolyline);
    ClickAt(c, 10, 10);
    ClickAt(c, 40, 10);
    c.RDown(40, 40);
    EXPECT_TRUE(c.GetLayer(0).empty());
    // Abandoning is silent: the shape was never announced with NewObject, so its removal fires no
    // DeleteObject either.
    EXPECT_TRUE(c.events.empty());
    EXPECT_FALSE(c.GetNoSmoothingOnZoomDown());
    EXPECT_FALSE(c.tool->IsCapturing());
}

TEST(PolyTools, MarkerIsOnePressDragRelease) {
    ToolControl c;
    c.tool = c.FindTool(plkToolMarker);
    c.Down(20, 20);
    for (int i = 1; i <= 40; ++i) c.Move(20 + i, 20 + (i % 7));
    c.Up(60, 25);
    ASSERT_EQ(c.Names(), std::vector<std::string>{"NewObject"});
    auto pts = PointsOf(c.LastObject());
    // The 40 moves give 42 points, two more than the moves, which is also what a bare click
    // leaves. The last move is at (60,25), since 40 % 7 = 5, so the release repeats it.
    EXPECT_EQ(pts.size(), 42u);
    EXPECT_EQ(pts[1].x, 21);
    c.Click(100, 100);  // a click leaves two points one unit apart
    EXPECT_EQ(Str(PointsOf(c.LastObject())), "(100,100)(101,100)");
}

TEST(PolyTools, MarkerWhoseReleaseWasLostIsEndedByAPressOnItsStart) {
    ToolControl c;
    c.tool = c.FindTool(plkToolMarker);
    c.Down(20, 20);
    c.Move(30, 20);
    c.Move(40, 25);
    // The path has already gone on to (40,25), so this press is far from the current end but on
    // the start. It must close the open marker and not begin a second one.
    c.Down(20, 20);  // the release never came
    ASSERT_EQ(c.Count("NewObject"), 1);
    EXPECT_FALSE(dynamic_cast<CObjStatusHolder*>(c.LastObject())->IsBeingCreated());
    EXPECT_FALSE(c.tool->IsCapturing());
}

TEST(PolyTools, CreateObjectFromPointsNeedsPairs) {
    ToolControl c;
    const int32_t v[] = {1, 2, 3, 4, 5, 6, 7};
    CDrawTool* poly = c.FindTool(plkToolPolyline);
    // Seven values leave a coordinate without its partner, so nothing is made. Zero values are
    // accepted and give an object without points.
    EXPECT_EQ(poly->CreateObjectFromPoints(v, 7, false), nullptr);
    CDrawObj* empty = poly->CreateObjectFromPoints(v, 0, false);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(PointsOf(empty).empty());
    CDrawObj* filled = c.FindTool(plkToolPolygonFilled)->CreateObjectFromPoints(v, 6, true);
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->GetType(), plkToolPolygonFilled);
    EXPECT_TRUE(filled->CBrushHolder::IsFilled());
    EXPECT_EQ(Str(PointsOf(filled)), "(1,2)(3,4)(5,6)");
    // Two objects were made, but only the call with true as its last argument announces its
    // object.
    EXPECT_EQ(c.Count("NewObject"), 1);
}

TEST(PolyTools, ScaledPolyPolygonReadsPolygonsUntilTheListRunsShort) {
    ToolControl c;
    CDrawTool* t = c.FindTool(plkToolPolyPolyScaled);
    // The list holds a rectangle (0,0,100,100), the number of polygons (2), then for each polygon
    // its number of points and the pairs: 3 with (0,0)(10,0)(10,10), and 2 with (0,5)(5,5). That
    // makes 17 values and 5 points.
    const int32_t two[] = {0, 0, 100, 100, 2, 3, 0, 0, 10, 0, 10, 10, 2, 0, 5, 5, 5};
    auto* o = dynamic_cast<CDrawPPolyScaled*>(t->CreateObjectFromPoints(two, 17, false));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetPointCount(), 5);
    RECT r;
    o->GetRect(r);
    EXPECT_EQ(r.right - r.left, 100);
    EXPECT_FALSE(o->IsBeingCreated());
    int32_t cut[17];
    std::copy(std::begin(two), std::end(two), cut);
    // Three pairs need six values but four are left. The second polygon is dropped and the first
    // survives with its 3 points, so a short list does not make the whole call fail.
    cut[12] = 3;  // the last polygon claims more pairs than remain
    auto* first = dynamic_cast<CDrawPPolyScaled*>(t->CreateObjectFromPoints(cut, 17, false));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetPointCount(), 3);
    // Four values hold the rectangle but no polygon count, and the list below has a count of 0.
    // Both are refused, unlike the empty polyline.
    EXPECT_EQ(t->CreateObjectFromPoints(two, 4, false), nullptr);
    int32_t none[] = {0, 0, 10, 10, 0};
    EXPECT_EQ(t->CreateObjectFromPoints(none, 5, false), nullptr);
    t->Cancel();  // a finished object made from points stays
    // The two objects are the full one and the cut one, so the refused calls left nothing in the
    // layer.
    EXPECT_EQ(c.GetLayer(0).size(), 2u);
}
