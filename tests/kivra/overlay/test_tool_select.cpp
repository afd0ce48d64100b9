// The select tool: clicks, Shift and Alt picking, the rubber band, moving
// objects with their labels and resizing by a handle.
#include "kivra/overlay/CSelectTool.h"
#include "tool_support.h"

using tool_test::Box;
using tool_test::ToolControl;

namespace {

// The cast is used without a check, so the object passed in must have a CPositionHolder, as the
// boxes here do.
RECT RectOf(CDrawObj* o) {
    RECT r{};
    dynamic_cast<CPositionHolder*>(o)->GetRect(r);
    return r;
}

// Two boxes side by side with a gap from x = 40 to 60. So (20,20) hits only a, (70,20) only b, and
// (5,5) or (150,120) neither.
struct Scene {
    ToolControl c;
    Box* a = new Box(RECT{10, 10, 40, 40});
    Box* b = new Box(RECT{60, 10, 90, 40});
    Scene() {
        c.AddObject(a, false, 0);
        c.AddObject(b, false, 0);
        c.tool = c.GetSelectTool();
        // Tests compare exact event lists and counts, so whatever the setup logged is dropped
        // first.
        c.events.clear();
    }
};

}  // namespace

TEST(SelectTool, ClickOnEmptySpaceUnselectsAllAndTheBandLeavesNothing) {
    Scene s;
    s.c.SelectObject(s.a, false);
    s.c.events.clear();
    // The press on empty space starts a band and the release ends it at the same point. The band
    // must leave the layer again, so the two boxes remain.
    s.c.Click(150, 120);
    EXPECT_EQ(s.c.GetSelectionCount(), 0);
    EXPECT_EQ(s.c.Names(), std::vector<std::string>{"ChangeSelection"});
    EXPECT_EQ(s.c.GetLayer(0).size(), 2u);
    EXPECT_FALSE(s.c.tool->IsCapturing());
}

TEST(SelectTool, BandOverTwoObjectsSelectsBothWithoutNewObject) {
    Scene s;
    s.c.Down(5, 5);
    EXPECT_EQ(s.c.GetLayer(0).size(), 3u);  // the band while it is drawn
    s.c.Move(50, 30);
    // The band now runs from (5,5) to (95,45) and encloses both boxes. At the move before, to
    // (50,30), it enclosed neither of them fully.
    s.c.Move(95, 45);
    s.c.Up(95, 45);
    EXPECT_EQ(s.c.GetSelectionCount(), 2);
    EXPECT_TRUE(s.c.IsSelected(s.a));
    EXPECT_TRUE(s.c.IsSelected(s.b));
    EXPECT_EQ(s.c.GetLayer(0).size(), 2u);
    // The band sits in the layer like an object, but it must come and go without events, or a
    // listener would see a shape that the user never drew.
    EXPECT_EQ(s.c.Count("NewObject"), 0);
    EXPECT_EQ(s.c.Count("DeleteObject"), 0);
}

TEST(SelectTool, RightPressDuringABandRemovesItAndEndsTheDrag) {
    Scene s;
    s.c.Down(5, 5);
    s.c.Move(95, 45);
    // The band encloses both boxes at this moment, yet the right press selects neither: only a
    // release applies the band.
    s.c.RDown(95, 45);
    EXPECT_EQ(s.c.GetLayer(0).size(), 2u);
    EXPECT_EQ(s.c.GetSelectionCount(), 0);
    EXPECT_FALSE(s.c.tool->IsCapturing());
    // Drag() is reached without a tool object, so its state outlives this gesture. A mode left set
    // here would be seen by the next one.
    EXPECT_EQ(CToolBase::Drag().selectMode, 0);
}

TEST(SelectTool, ShiftClickTogglesExceptWhenARegionOfInterestIsInvolved) {
    Scene s;
    s.c.Click(20, 20);
    s.c.Click(70, 20, MK_SHIFT);
    EXPECT_EQ(s.c.GetSelectionCount(), 2);
    s.c.Click(20, 20, MK_SHIFT);
    EXPECT_FALSE(s.c.IsSelected(s.a));
    EXPECT_TRUE(s.c.IsSelected(s.b));
    // One change for each click: a alone, then a and b, then b alone.
    EXPECT_EQ(s.c.Count("ChangeSelection"), 3);
    auto* roi = new Box(RECT{100, 60, 140, 90}, plkToolRoi);
    s.c.AddObject(roi, false, 0);
    s.c.Click(120, 75, MK_SHIFT);  // replaces the selection
    // Box b was still selected, so an ordinary Shift click would have given 2 here.
    EXPECT_EQ(s.c.GetSelectionCount(), 1);
    EXPECT_TRUE(s.c.IsSelected(roi));
}

TEST(SelectTool, AltClicksCycleThroughStackedObjects) {
    ToolControl c;
    // The three boxes share the area from 30 to 50 on both axes, so the point (35,35) lies in all
    // of them. The one added last is on top.
    Box* boxes[3] = {new Box(RECT{10, 10, 50, 50}), new Box(RECT{20, 20, 60, 60}), new Box(RECT{30, 30, 70, 70})};
    for (Box* b : boxes) c.AddObject(b, false, 0);
    c.tool = c.GetSelectTool();
    // The key flags of a mouse message have no bit for Alt, so its state is set apart from the
    // click.
    c.SetAltDown(true);
    std::vector<CDrawObj*> picked;
    for (int i = 0; i < 4; ++i) {
        c.Click(35, 35);
        ASSERT_EQ(c.GetSelectionCount(), 1);
        picked.push_back(c.GetFirstSelected());
    }
    EXPECT_EQ(picked[0], boxes[2]);  // the topmost first
    // Three different picks from three boxes mean that each was reached once. The order of the
    // lower two is left open.
    EXPECT_NE(picked[1], picked[0]);
    EXPECT_NE(picked[2], picked[1]);
    EXPECT_NE(picked[2], picked[0]);
    EXPECT_EQ(picked[3], picked[0]);  // wraps around
}

TEST(SelectTool, DraggingMovesTheObjectAndItsLabelOnce) {
    for (bool labelSelected : {false, true}) {
        SCOPED_TRACE(labelSelected);
        Scene s;
        auto* label = new Box(RECT{10, 0, 40, 8}, plkToolText);
        s.a->SetLabel(label);
        s.c.AddObject(label, false, 0);
        // A label that is selected itself could be moved twice, once with its owner and once as
        // part of the selection. The second round of the loop guards against that.
        if (labelSelected) {
            s.c.SelectObject(s.a, false);
            s.c.SelectObject(label, true);
        }
        s.c.events.clear();
        s.c.Down(20, 20);
        s.c.Move(25, 27);
        s.c.Move(30, 33);
        // The drag totals +10 and +13, in steps of (5,7) and (5,6). So a goes from (10,10) to
        // (20,23) and the label from (10,0) to (20,13); moved twice, the label would be at
        // (30,26).
        s.c.Up(30, 33);
        EXPECT_EQ(RectOf(s.a).left, 20);
        EXPECT_EQ(RectOf(s.a).top, 23);
        EXPECT_EQ(RectOf(label).left, 20);
        EXPECT_EQ(RectOf(label).top, 13);
        EXPECT_EQ(RectOf(s.b).left, 60);
        EXPECT_EQ(s.c.Count(labelSelected ? "MoveSelection" : "MoveObject"), 1);
    }
}

TEST(SelectTool, DraggingAHandleResizesAndFiresScaleObjectOnce) {
    Scene s;
    // The click selects a first, so that the next press on its corner takes the handle.
    s.c.Click(20, 20);
    s.c.events.clear();
    s.c.Down(40, 40);  // the bottom-right handle
    EXPECT_EQ(CToolBase::Drag().selectMode, CToolBase::kSelectSize);
    s.c.Move(50, 45);
    s.c.Move(55, 60);
    s.c.Up(55, 60);
    RECT r = RectOf(s.a);
    EXPECT_EQ(r.right, 55);
    EXPECT_EQ(r.bottom, 60);
    // The opposite corner is the anchor: right and bottom follow the mouse to (55,60) while left
    // stays at 10.
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(s.c.Count("ScaleObject"), 1);
    EXPECT_EQ(s.c.Count("MoveObject"), 0);
}

TEST(SelectTool, HoverChoosesTheHandleOrMoveCursor) {
    Scene s;
    s.c.SetButtonTool(0, plkToolSelection);  // the select tool is the one assigned last
    auto* t = static_cast<CSelectTool*>(s.c.GetSelectTool());
    HCURSOR arrow = LoadCursorA(0, IDC_ARROW);
    s.c.Move(150, 120, 0);
    EXPECT_EQ(t->GetCursor(), arrow);
    s.c.Move(20, 20, 0);
    HCURSOR move = t->GetCursor();
    EXPECT_NE(move, arrow);
    // The corner (40,40) counts as a handle once a is selected, so the same tool now shows a third
    // cursor, neither the arrow nor the move cursor.
    s.c.SelectObject(s.a, false);
    s.c.Move(40, 40, 0);
    EXPECT_NE(t->GetCursor(), move);
    EXPECT_NE(t->GetCursor(), arrow);
}
