// The tool base: capture with the auto-scroll timer, right-button selection,
// fast display and the small-click rule, driven through the test window.
#include <set>

#include "kivra/overlay/ToolCursors.h"
#include "tool_support.h"

using tool_test::Box;
using tool_test::ToolControl;

namespace {

// The tool base as it is, noting the moves the timer delivers.
class BaseTool : public CToolBase {
public:
    using CToolBase::CToolBase;
    // The move is noted before it is passed on, so it stays on record whatever the base class does
    // with it.
    void OnMouseMove(UINT flags, POINT p) override {
        moves.push_back({LONG(flags), p.x, p.y});
        CToolBase::OnMouseMove(flags, p);
    }
    struct Move {
        LONG flags, x, y;
    };
    // Kept in order of arrival; the timer test clears it before each tick so that one tick's
    // replays can be counted alone.
    std::vector<Move> moves;
};

}  // namespace

TEST(ToolBase, PressCapturesAndStartsOneTimerThatReleaseStops) {
    ToolControl c;
    BaseTool t(&c);
    c.tool = &t;
    // The timer is read through the class, not through an object: tools share it, and one left
    // running by an earlier test would show here.
    ASSERT_EQ(CToolBase::CaptureTimer(), 0);
    c.Down(20, 30);
    EXPECT_EQ(CToolBase::CaptureTimer(), 123);
    EXPECT_EQ(GetCapture(), c.GetHwnd());
    EXPECT_TRUE(t.IsCapturing());
    EXPECT_TRUE(t.IsWorking());
    // The drag record is shared in the same way, so the press point can be read without going
    // through t.
    EXPECT_EQ(CToolBase::Drag().downPoint.x, 20);
    EXPECT_EQ(CToolBase::Drag().downFlags, UINT(MK_LBUTTON));
    c.Down(25, 35);  // a second press without release keeps the one timer
    EXPECT_EQ(CToolBase::CaptureTimer(), 123);
    c.Up(25, 35);
    EXPECT_EQ(CToolBase::CaptureTimer(), 0);
    EXPECT_FALSE(t.IsCapturing());
    EXPECT_EQ(GetCapture(), 0u);
}

TEST(ToolBase, WithoutWindowCaptureAndTimerDoNothing) {
    // Only the window handle is taken away; everything else behaves as in the other tests.
    struct NoWindow : ToolControl {
        HWND GetHwnd() override { return 0; }
    } c;
    CToolBase t(&c);
    // The handlers are called directly here, because no tool is set on the control to route a
    // press to.
    t.OnLButtonDown(MK_LBUTTON, POINT{5, 5});
    EXPECT_EQ(CToolBase::CaptureTimer(), 0);
    EXPECT_FALSE(t.IsCapturing());
    // No timer was started, so the tick is delivered by hand; it must neither pan nor report
    // anything.
    t.OnTimer();
    EXPECT_TRUE(c.events.empty());
}

TEST(ToolBase, TimerScrollsTowardTheEdgeTheCursorLeftThenReplaysTheMove) {
    ToolControl c(200, 150);
    BaseTool t(&c);
    c.tool = &t;
    c.Down(100, 75);
    struct Case {
        POINT client;
        // Expected change of the pan for one tick. At (3, 147) the cursor is left of 10 and below
        // 140, so the pan goes +10 across and -10 down. (10, 140) lies on the shrunk rectangle's
        // edge and still counts as inside.
        int dx, dy;
    };
    // Shrunk client rectangle: (10, 10)-(190, 140).
    const Case cases[] = {{{3, 147}, 10, -10}, {{195, 2}, -10, 10}, {{100, 75}, 0, 0}, {{10, 140}, 0, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.client.x << "," << k.client.y);
        // The position is converted because SetCursorPos works in screen coordinates, while the
        // cases are given in client ones.
        POINT screen = k.client;
        ClientToScreen(c.GetHwnd(), &screen);
        SetCursorPos(screen.x, screen.y);
        // The pan adds up from case to case, so each case is measured against its own start.
        POINT before = c.GetPan();
        t.moves.clear();
        c.events.clear();
        c.Tick();
        EXPECT_EQ(c.GetPan().x - before.x, k.dx);
        EXPECT_EQ(c.GetPan().y - before.y, k.dy);
        if (k.dx == 0 && k.dy == 0) {
            EXPECT_TRUE(t.moves.empty());
            EXPECT_TRUE(c.events.empty());
        } else {
            ASSERT_EQ(t.moves.size(), 1u);
            // The replayed move carries no button flags, although the left button went down before
            // the loop.
            EXPECT_EQ(t.moves[0].flags, 0);
            EXPECT_EQ(t.moves[0].x, k.client.x);
            EXPECT_EQ(t.moves[0].y, k.client.y);
            EXPECT_EQ(c.Names(), std::vector<std::string>{"PanChanged"});
        }
    }
    c.Up(100, 75);
    // (3, 3) is outside the shrunk rectangle and would scroll both ways if the release had left
    // the timer running.
    POINT screen{3, 3};
    ClientToScreen(c.GetHwnd(), &screen);
    SetCursorPos(screen.x, screen.y);
    c.events.clear();
    c.Tick();  // no timer: nothing
    EXPECT_TRUE(c.events.empty());
}

TEST(ToolBase, RightPressSelectsAnUnselectedObjectOnly) {
    ToolControl c;
    CToolBase t(&c);
    c.tool = &t;
    auto* a = new Box(RECT{10, 10, 40, 40});
    auto* b = new Box(RECT{60, 10, 90, 40});
    c.AddObject(a, false, 0);
    c.AddObject(b, false, 0);
    c.SelectObject(a, false);
    // Selecting a by code may leave events behind; clearing them makes the counts below start with
    // the right presses.
    c.events.clear();
    c.RDown(20, 20);  // already selected: unchanged
    c.RUp(20, 20);
    EXPECT_EQ(c.Count("ChangeSelection"), 0);
    c.RDown(70, 20);
    c.RUp(70, 20);
    // The count is cumulative, so 1 also confirms that the press on a added nothing.
    EXPECT_EQ(c.Count("ChangeSelection"), 1);
    EXPECT_TRUE(c.IsSelected(b));
    EXPECT_FALSE(c.IsSelected(a));
    int inv = c.invalidations;
    c.RDown(150, 120);  // empty: repaint only
    EXPECT_EQ(c.Count("ChangeSelection"), 1);
    EXPECT_GT(c.invalidations, inv);
    // A press on empty ground does not clear the selection: b is still selected.
    EXPECT_EQ(c.GetSelectionCount(), 1);
}

TEST(ToolBase, FastDisplaySavesTheSmoothingSettingOnceAndRestoresIt) {
    ToolControl c;
    CToolBase t(&c);
    int inv = c.invalidations;
    t.EndFastDisplay();  // never begun: no repaint
    EXPECT_EQ(c.invalidations, inv);
    // Starts at false, the opposite of the fast value, so that saving the wrong one would show
    // after the restore.
    c.SetNoSmoothingOnZoomDown(false);
    t.BeginFastDisplay();
    EXPECT_TRUE(c.GetNoSmoothingOnZoomDown());
    t.BeginFastDisplay();  // must not save the fast setting
    t.EndFastDisplay();
    EXPECT_FALSE(c.GetNoSmoothingOnZoomDown());
    // The count spans the setter, both begins and the end, so the whole sequence costs exactly one
    // repaint.
    EXPECT_EQ(c.invalidations, inv + 1);
}

TEST(ToolBase, SmallClickIsUnderFivePixelsBothWays) {
    // The shared drag record can be filled in directly; the check needs neither a control nor a
    // press.
    CToolBase::Drag().downPoint = POINT{100, 100};
    struct Case {
        POINT up;
        bool small;
    };
    // Distances are taken from (100, 100): 104 and 96 are 4 away and pass, while 105 or 95 is 5
    // away and fails even when the other axis has not moved.
    const Case cases[] = {
        {{104, 104}, true}, {{96, 96}, true}, {{105, 100}, false}, {{100, 95}, false}, {{100, 100}, true}};
    for (const Case& k : cases) EXPECT_EQ(CToolBase::IsSmallClick(k.up), k.small) << k.up.x << "," << k.up.y;
}

TEST(ToolBase, CancelEndsTheDragAndCapture) {
    ToolControl c;
    CToolBase t(&c);
    c.tool = &t;
    c.Down(10, 10);
    // Set by hand so that Cancel has a drag mode to clear; no release is sent, so Cancel alone
    // must also end the timer and the capture.
    CToolBase::Drag().selectMode = CToolBase::kSelectSize;
    t.Cancel();
    EXPECT_EQ(CToolBase::Drag().selectMode, 0);
    EXPECT_EQ(CToolBase::CaptureTimer(), 0);
    EXPECT_FALSE(t.IsCapturing());
}

TEST(ToolCursors, EveryLibraryCursorIsItsOwnDrawingFoundByItsId) {
    ToolControl c;  // the window layer needs its application
    const UINT ids[] = {kCursorContrast,    kCursorZoom,        kCursorFreehand,       kCursorMove,
                        kCursorCalibration, kCursorStackUpDown, kCursorStackLeftRight, kCursorStackAll,
                        kCursorStackMove,   kCursorHand,        kCursorMagnifier,      kCursorSharpen,
                        kCursorStackAllSync};
    // A set drops duplicates, so its size matches the number of ids only if no two ids share a
    // handle.
    std::set<HCURSOR> seen;
    for (UINT id : ids) {
        HCURSOR h = LoadToolCursor(id);
        ASSERT_NE(h, 0u) << id;
        // Loading the same id straight from the module must give the identical handle, which ties
        // each cursor to its resource id.
        EXPECT_EQ(LoadCursorA(ToolCursorModule(), MAKEINTRESOURCEA(id)), h) << id;
        seen.insert(h);
    }
    EXPECT_EQ(seen.size(), std::size(ids));
    // An id that is not in the library gives a null handle, not some default cursor.
    EXPECT_EQ(LoadToolCursor(999), 0u);
}
