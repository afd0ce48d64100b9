// The cell mouse: activation (again after the window was deactivated), the
// magnifier, the stack tool's zones, drag and wheel stepping, the position
// readout, right-button menus and the all-cells switch.
#include "measure_support.h"

namespace {

using namespace measure_test;

struct Glass : ICellMagnifier {
    std::vector<String> calls;
    bool source = false, visible = false;
    void InitView(int32_t cell, bool) override { calls.push_back(u"init " + orvo::forms::CStr(long(cell))); }
    void LoadView(orvoview::clsImage&) override { calls.push_back(u"load"); }
    void MovePan(float x, float y, bool autoPan) override {
        calls.push_back(u"pan " + orvo::forms::CStr(double(x)) + u" " + orvo::forms::CStr(double(y)) +
                        (autoPan ? u" auto" : u""));
    }
    void ShowView() override { calls.push_back(u"show"); }
    void HideView() override { calls.push_back(u"hide"); }
    bool HasSource() override { return source; }
    bool Visible() override { return visible; }
};

TEST(CellMouseZones, TheSixteenRowsAndTheCentre) {
    struct Case {
        float x, y;
        int32_t F, cursor, zone;
    };
    // A 200 x 100 cell: bands below 25 and above width - 25 / height - 25.
    const Case cases[] = {
        {10, 10, 3, 22, 3},
        {10, 10, 2, 20, 2},
        {10, 10, 1, 21, 1},
        {10, 90, 9, 22, 9},
        {10, 90, 8, 20, 8},
        {10, 90, 1, 21, 1},
        {10, 50, 1, 21, 1},
        {190, 10, 6, 22, 6},
        {190, 10, 2, 20, 2},
        {190, 10, 4, 21, 4},
        {190, 90, 12, 22, 12},
        {190, 90, 8, 20, 8},
        {190, 90, 4, 21, 4},
        {190, 50, 4, 21, 4},
        {100, 10, 2, 20, 2},
        {100, 90, 8, 20, 8},
        // No row of the band applies, or no band.
        {10, 10, 4, 0, 0},
        {10, 50, 2, 0, 0},
        {100, 50, 15, 0, 0},
        {176, 50, 4, 21, 4},
        {175, 50, 4, 0, 0},
        {25, 50, 1, 0, 0},
    };
    for (const Case& c : cases) {
        const StackZone z = StackZoneAt(c.x, c.y, 200, 100, c.F);
        EXPECT_EQ(z.cursor, c.cursor) << c.x << "," << c.y << " F " << c.F;
        EXPECT_EQ(z.zone, c.zone) << c.x << "," << c.y << " F " << c.F;
    }
}

class CellMouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        AddImages(w.images, {12, 13, 14});
        for (int i = 1; i <= 4; ++i) w.Show(i, i <= 3 ? i : 1);
    }
    MemorySettings store;
    FakeWindow w{4};
    CellMouse mouse{w};
};

TEST_F(CellMouseTest, ReadoutIsTheImagePixelUnderTheMouse) {
    FakeToolCell& c = w.C(1);
    c.zoomEffective = 2, c.dibLeft = 100, c.dibTop = 50;
    mouse.MouseMove(1, 0, 0, 40, 30);
    EXPECT_EQ(w.status, u" x : y = 120 : 65");
    mouse.MouseMove(1, 0, 0, 5, 3);  // 2.5 and 1.5: halves to even
    EXPECT_EQ(w.status, u" x : y = 102 : 52");
    c.image = false, c.zoomEffective = 0;  // no image: the corner, no division by zero
    mouse.MouseMove(1, 0, 0, 40, 30);
    EXPECT_EQ(w.status, u" x : y = 100 : 50");
    EXPECT_EQ(mouse.MouseCell(), 1);
}

TEST_F(CellMouseTest, StackToolSetsZoneAndCursorAndTheAllSwitchWins) {
    FakeToolCell& c = w.C(4);
    c.tool = plkToolStack;
    w.neighbours[4] = 1 | 2;
    mouse.MouseMove(4, 0, 0, 10, 10);
    EXPECT_EQ(w.zones[4], 3);
    EXPECT_EQ(c.pointer, 22);
    w.neighbours[4] = 1;
    mouse.MouseMove(4, 0, 0, 10, 10);
    EXPECT_EQ(std::make_pair(w.zones[4], c.pointer), std::make_pair(1, 21));
    mouse.MouseMove(4, 0, 0, 100, 100);
    EXPECT_EQ(std::make_pair(w.zones[4], c.pointer), std::make_pair(0, 0));
    w.stackAll = true;
    w.neighbours[4] = 3;
    mouse.MouseMove(4, 0, 0, 10, 10);
    EXPECT_EQ(std::make_pair(w.zones[4], c.pointer), std::make_pair(3, 27));
    c.tool = 1001;
    mouse.MouseMove(4, 0, 0, 10, 10);
    EXPECT_EQ(w.zones[4], 0) << "another tool clears the zone";
}

TEST_F(CellMouseTest, DragStepsByFifthsOfTheDistanceAndMovesTheReference) {
    FakeToolCell& c = w.C(2);
    c.tool = plkToolStack;
    mouse.MouseDown(2, 1, 0, 50, 100);
    EXPECT_TRUE(mouse.StackDrag());
    w.log.clear();
    mouse.MouseMove(2, 1, 0, 50, 98);  // 2 pixels: nothing
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), u"wheelstep 2 0"), 0);
    EXPECT_EQ(mouse.StackDragY(), 100);
    mouse.MouseMove(2, 1, 0, 50, 88);  // 12 up: 2.4 gives 2
    std::vector<String> steps;
    for (const String& s : w.log)
        if (s.rfind(u"wheelstep", 0) == 0 || s.rfind(u"stepall", 0) == 0) steps.push_back(s);
    EXPECT_EQ(steps, (std::vector<String>{u"wheelstep 2 2", u"stepall 1"}));
    EXPECT_EQ(mouse.StackDragY(), 88);
    w.log.clear();
    mouse.MouseMove(2, 1, 0, 50, 91);  // 3 down: at least one step
    EXPECT_NE(std::find(w.log.begin(), w.log.end(), u"wheelstep 2 -1"), w.log.end());
    EXPECT_NE(std::find(w.log.begin(), w.log.end(), u"stepall 0"), w.log.end());
    mouse.MouseUp(2, 1, 0, 50, 91);
    EXPECT_FALSE(mouse.StackDrag());
    EXPECT_EQ(mouse.StackDragY(), 0);
    w.log.clear();
    mouse.MouseMove(2, 1, 0, 50, 20);
    EXPECT_EQ(std::count_if(w.log.begin(), w.log.end(), [](const String& s) { return s.rfind(u"wheelstep", 0) == 0; }),
              0);
}

TEST_F(CellMouseTest, ActivationRunsOnANewCellAndAgainAfterDeactivation) {
    w.active = 1;
    w.C(2).stretch = false, w.C(2).zoom = 1.5f;
    mouse.MouseDown(2, 1, 0, 5, 5);
    EXPECT_EQ(w.active, 2);
    EXPECT_TRUE(w.C(2).selectionVisible);
    EXPECT_FALSE(w.C(1).selectionVisible);
    EXPECT_EQ(w.log, (std::vector<String>{u"caption 2", u"album 2", u"showfocus", u"frame", u"levelwidth", u"zoom 1.5",
                                          u"slider 2", u"showfocus"}));
    w.log.clear();
    mouse.MouseDown(2, 1, 0, 5, 5);
    EXPECT_EQ(w.log, (std::vector<String>{u"showfocus"})) << "already active";
    w.deactivated = true;
    w.log.clear();
    mouse.MouseDown(2, 1, 0, 5, 5);
    EXPECT_FALSE(w.deactivated);
    EXPECT_EQ(w.log.front(), u"caption 2");
    // A cell without an image: frame and localizer only.
    w.C(3).image = false;
    w.localizer = true;
    w.log.clear();
    mouse.MouseDown(3, 2, 0, 5, 5);
    EXPECT_EQ(w.active, 3);
    EXPECT_EQ(w.log, (std::vector<String>{u"frame", u"scoutclear"}));
}

TEST_F(CellMouseTest, MagnifierDuringCineStopsItAndTheCellStaysInactive) {
    Glass glass;
    w.glass = &glass;
    w.cine = true;
    w.active = 1;
    w.C(2).tool = plkToolMagnifyingGlass;
    mouse.MouseDown(2, 1, 0, 40, 30);
    EXPECT_EQ(w.active, 1);
    EXPECT_EQ(w.log, (std::vector<String>{u"press 39"}));
    EXPECT_EQ(glass.calls, (std::vector<String>{u"init 2", u"load", u"pan 40 30", u"show"}));
    glass.calls.clear();
    mouse.MouseMove(2, 1, 0, 41, 31);
    EXPECT_TRUE(glass.calls.empty()) << "no source bound yet";
    glass.source = true;
    mouse.MouseMove(2, 1, 0, 41, 31);
    EXPECT_EQ(glass.calls, (std::vector<String>{u"pan 41 31"}));
    mouse.MouseUp(2, 1, 0, 41, 31);
    EXPECT_EQ(glass.calls.back(), u"hide");
    glass.visible = true;
    mouse.PanChanged(2, 7, 8);
    EXPECT_EQ(glass.calls.back(), u"pan 0 0 auto");
    EXPECT_EQ(w.log.back(), u"pan 2 7 8");
}

TEST_F(CellMouseTest, WheelStepsStacksOrPagesOrDoesNothing) {
    w.C(1).tool = plkToolStack;
    mouse.MouseWheel(1, 0, 120, 5, 5);
    EXPECT_EQ(w.log.back(), u"wheelstep 1 1");
    mouse.MouseWheel(1, 0, -360, 5, 5);
    EXPECT_EQ(w.log.back(), u"wheelstep 1 -3");
    // The selection tool pages, each way only when that button is enabled.
    FakeWindow plain(2);
    CellMouse m2(plain);
    plain.C(1).tool = plkToolSelection;
    m2.MouseWheel(1, 0, 120, 5, 5);
    EXPECT_EQ(plain.log.back(), u"move 1");
    m2.MouseWheel(1, 0, -120, 5, 5);
    EXPECT_EQ(plain.log.back(), u"move 0");
    plain.moveEnabled[1] = false;
    plain.log.clear();
    m2.MouseWheel(1, 0, 120, 5, 5);
    EXPECT_TRUE(plain.log.empty());
    plain.C(1).tool = 1020;  // pan
    m2.MouseWheel(1, 0, -120, 5, 5);
    EXPECT_TRUE(plain.log.empty());
    w.video = true;
    w.log.clear();
    mouse.MouseWheel(1, 0, 120, 5, 5);
    EXPECT_TRUE(w.log.empty());
}

TEST_F(CellMouseTest, WheelOverAnotherStackCellActivatesAndStepsThatCell) {
    w.active = 1;
    for (int i = 1; i <= 4; ++i) w.C(i).tool = plkToolStack;
    mouse.MouseMove(3, 0, 0, 50, 50);
    w.log.clear();
    mouse.MouseWheel(1, 0, 120, 50, 50);  // the wheel reaches the focused cell 1
    EXPECT_EQ(w.active, 3);
    EXPECT_EQ(w.C(3).focusCount, 1);
    EXPECT_EQ(w.log.back(), u"wheelstep 3 1");
    // Over a cell without an image: nothing.
    w.C(2).image = false;
    mouse.MouseMove(2, 0, 0, 50, 50);
    w.log.clear();
    mouse.MouseWheel(3, 0, 120, 50, 50);
    EXPECT_TRUE(w.log.empty());
}

TEST_F(CellMouseTest, RightButtonMenusByTool) {
    FakeToolCell& c = w.C(1);
    c.tool = plkToolStack;
    mouse.MouseDown(1, 2, 0, 5, 5);
    EXPECT_EQ(w.log.back(), u"popup series");
    c.tool = plkToolLabeler;
    c.labelerStep = -1, c.labelerIndex = 1;
    w.labelerItems = {10, 20, 30, 100, 101, 102};
    w.labelerChecked[20] = true;
    mouse.MouseDown(1, 2, 0, 5, 5);
    EXPECT_EQ(w.log.back(), u"popup labeler");
    std::vector<int32_t> checked;
    for (auto& [item, on] : w.labelerChecked)
        if (on) checked.push_back(item);
    EXPECT_EQ(checked, (std::vector<int32_t>{10, 101}));
    c.labelerIndex = 7;  // past the labels: no item to check
    mouse.MouseDown(1, 2, 0, 5, 5);
    EXPECT_FALSE(w.labelerChecked[107]);
    for (int32_t tool : {1020, 1001, 1003}) {  // contrast-like and measuring tools
        c.tool = tool;
        w.log.clear();
        mouse.MouseDown(1, 2, 0, 5, 5);
        EXPECT_EQ(w.log, (std::vector<String>{u"showfocus"})) << tool;
    }
    w.buttons[40] = true;
    mouse.MouseDown(1, 2, 0, 5, 5);
    EXPECT_EQ(w.log.back(), u"popup series") << "any tool while the stack button is pressed";
}

TEST_F(CellMouseTest, DoubleClickWithTheStackToolTogglesAllCells) {
    FakeToolCell& c = w.C(1);
    c.tool = plkToolStack;
    mouse.DblClick(1, 1, 0, 5, 5);
    EXPECT_TRUE(w.stackAll);
    EXPECT_EQ(c.pointer, 27);
    mouse.DblClick(1, 1, 0, 5, 5);
    EXPECT_FALSE(w.stackAll);
    EXPECT_EQ(c.pointer, 0);
    mouse.DblClick(1, 2, 0, 5, 5);
    EXPECT_FALSE(w.stackAll) << "right button";
    c.tool = 1001;
    mouse.DblClick(1, 1, 0, 5, 5);
    EXPECT_FALSE(w.stackAll);
}

TEST_F(CellMouseTest, WindowLevelDragGoesToTheBarAndMovesReachTheToolbar) {
    mouse.ContrastChanged(1, 400, 40);
    EXPECT_EQ(w.log.back(), u"graylevel 400 40");
    w.log.clear();
    w.C(2).top = 100;
    mouse.MouseMove(2, 0, 0, 10, 20.5f);
    EXPECT_EQ(w.log.front(), u"autohide 120");
    w.video = true;
    w.log.clear();
    w.status.clear();
    mouse.MouseMove(2, 0, 0, 10, 20);
    EXPECT_EQ(w.log, (std::vector<String>{u"autohide 120"}));
    EXPECT_TRUE(w.status.empty());
}

}  // namespace
