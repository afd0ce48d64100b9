// Toolbar docking over fakes: top and bottom (a stored side docks at the
// top), sub-panels against the toolbar, the load-time layout with captions
// at 800 and 1024 pixels, the position menu, dragging and auto-hide.
#include <gtest/gtest.h>

#include "toolbar_support.h"
#include "orvoview/viewer/form/ToolbarDock.h"

namespace {

using namespace toolbar_test;

// Six pixels for each character, whatever the font, so the expected button widths can be worked
// out by hand.
struct Measure : orvoview::viewer::ITextMeasure {
    int32_t TextWidth(const String& t) override { return int32_t(t.size()) * 6; }
};

// Adds a real ToolbarDock over the fake panels to the toolbar window. The callbacks capture this,
// so an instance must not be moved or copied.
struct Dock : Window {
    FakeSeparators seps;
    FakePanel sideColumn;
    Measure measure;
    Box client{0, 0, 1280, 1000};
    int arranged = 0;
    std::unique_ptr<ToolbarDock> dock;
    Dock() {
        toolbarPanel.box = {0, 0, 900, 24};
        colour.box = {0, 0, 24, 114};
        width.box = {0, 0, 24, 70};
        // The column's width of 180 is what the toolbar leaves free on the right: in a 1280 pixel
        // window it becomes 1280 - 180 + 1 = 1101 wide.
        sideColumn.box = {1100, 0, 180, 1000};
        DockParts p;
        p.buttons = &buttons;
        p.separators = &seps;
        p.toolbar = &toolbarPanel;
        p.toolsColor = &colour;
        p.toolsWidth = &width;
        p.sideColumn = &sideColumn;
        p.menus = &menus;
        p.tooltip = &tip;
        p.screen = &screen;
        p.toolsTimer = &toolsTimer;
        p.measure = &measure;
        p.arrangeCells = [this] { ++arranged; };
        // Asked for on each call, so a test resizes the window just by assigning to client.
        p.client = [this] { return client; };
        dock = std::make_unique<ToolbarDock>(f.State(), p);
        // Lets the bar reach the dock, which pressing button 50 and leaving it with the mouse
        // depend on.
        bar->SetDock(dock.get());
        for (int32_t i : {42, 43, 52, 58})
            buttons.b[i].caption = i == 42 ? u"Filter" : i == 43 ? u"Function" : i == 52 ? u"Measure" : u"Protocol";
    }
};

TEST(ToolbarDock, TopAndBottomWithTheSubPanelsAgainstTheToolbar) {
    Dock d;
    d.dock->SetToolPosition(2, true);
    EXPECT_TRUE(d.toolbarPanel.visible);
    EXPECT_EQ(d.toolbarPanel.box.Top, 0);
    // One pixel more than the space left, so the toolbar overlaps the side column's edge.
    EXPECT_EQ(d.toolbarPanel.box.Width, 1280 - 180 + 1);
    EXPECT_EQ(d.colour.box.Top, 24) << "hangs below the toolbar";
    EXPECT_EQ(d.width.box.Top, 24);
    // 4815 twips are 321 pixels; the width panel stands one 22-pixel button further right, at 343.
    EXPECT_EQ(d.colour.box.Left, 4815 / 15);
    EXPECT_EQ(d.width.box.Left, 4815 / 15 + 22);
    EXPECT_TRUE(d.buttons.Value(50));
    EXPECT_TRUE(d.menus.Checked(u"mnuToolPosition", 2));
    EXPECT_GE(d.arranged, 1);

    d.f.toolPosition = 4;
    d.dock->SetToolPosition(4);
    // The toolbar is one button of 22 pixels plus 2 high, so its top is at 976. The colour panel
    // then starts at 976 - 114 = 862 and the width panel at 906.
    EXPECT_EQ(d.toolbarPanel.box.Top, 1000 - (22 + 2));
    EXPECT_EQ(d.colour.box.Top, d.toolbarPanel.box.Top - 114) << "stands on the toolbar";
    EXPECT_EQ(d.width.box.Top, d.toolbarPanel.box.Top - 70);

    // A stored left or right docks at the top.
    for (int16_t side : {1, 3}) {
        // A new window for each side, so a position left by the previous docking cannot make the
        // check pass.
        Dock s;
        s.f.toolPosition = side;
        s.dock->SetToolPosition(side, true);
        EXPECT_EQ(s.toolbarPanel.box.Top, 0);
        EXPECT_TRUE(s.menus.Checked(u"mnuToolPosition", 2));
    }
    // Loading docks without arranging the cells; 0 hides.
    Dock l;
    // While loading is set the cells must not be arranged, which the arranged count of 0 below
    // proves.
    l.f.loading = true;
    l.dock->SetToolPosition(0, false);
    EXPECT_FALSE(l.toolbarPanel.visible);
    EXPECT_FALSE(l.buttons.Value(50));
    EXPECT_EQ(l.arranged, 0);
}

TEST(ToolbarDock, TheDockedBarFollowsTheWindowsNewSize) {
    // Docked while the window had its first size; the window then grows.
    Dock d;
    d.client = {0, 0, 800, 600};
    d.dock->SetToolPosition(2, true);
    // Asserted first, since the later checks mean something only if the bar really was docked to
    // the small window: 800 - 180 + 1 = 621.
    ASSERT_EQ(d.toolbarPanel.box.Width, 800 - 180 + 1);
    d.client = {0, 0, 1280, 1000};
    // Assigning client tells the dock nothing; the new size takes effect when FollowWindow reads
    // it.
    d.dock->FollowWindow();
    EXPECT_EQ(d.toolbarPanel.box.Width, 1280 - 180 + 1);
    EXPECT_EQ(d.toolbarPanel.box.Top, 0);

    d.f.toolPosition = 4;
    d.dock->SetToolPosition(4);
    d.client = {0, 0, 1024, 700};
    d.dock->FollowWindow();
    // The top is worked out again from the new height, 700 - 24 = 676, and the colour panel moves
    // along to 676 - 114 = 562.
    EXPECT_EQ(d.toolbarPanel.box.Top, 700 - (22 + 2)) << "stays at the bottom edge";
    EXPECT_EQ(d.toolbarPanel.box.Width, 1024 - 180 + 1);
    EXPECT_EQ(d.colour.box.Top, d.toolbarPanel.box.Top - 114);

    // A stored left or right side follows at the top, where it was docked.
    Dock side;
    side.f.toolPosition = 3;
    // The stored side stays 3, so FollowWindow has to treat it as top just as SetToolPosition
    // does.
    side.dock->SetToolPosition(3, true);
    side.client = {0, 0, 1600, 900};
    side.dock->FollowWindow();
    EXPECT_EQ(side.toolbarPanel.box.Top, 0);
    EXPECT_EQ(side.toolbarPanel.box.Width, 1600 - 180 + 1);

    // A bar switched off stays where it is.
    d.dock->SetToolPosition(0, false);
    // Copied before the window grows, so the hidden bar is compared with its own last size and not
    // with a worked-out one.
    const Box hidden = d.toolbarPanel.box;
    d.client = {0, 0, 1600, 1200};
    d.dock->FollowWindow();
    EXPECT_EQ(d.toolbarPanel.box.Width, hidden.Width);
    EXPECT_FALSE(d.toolbarPanel.visible);
}

TEST(ToolbarDock, CaptionsAndReloadAt800And1024Pixels) {
    struct Case {
        float width, tpp;
        bool reload;
        const char16_t *filter, *function, *measure, *protocol;
    };
    // The second case shows that the two rules differ: 1024 pixels are enough for "Reload", but at
    // 12 twips per pixel the captions are still shortened.
    for (const Case& c : {Case{800, 15, false, u"Fil.", u"Fun.", u"Mea.", u"Pro."},
                          Case{1024, 12, true, u"Fil.", u"Fun.", u"Mea.", u"Pro."},
                          Case{1024, 15, true, u"Filter", u"Function", u"Measure", u"Protocol"}}) {
        Dock d;
        d.screen.tpp = c.tpp;
        d.screen.width = c.width;
        const int32_t before45 = d.buttons.Geometry(45).Left;
        d.dock->ArrangeToolbarButtons();
        EXPECT_EQ(d.buttons.Visible(44), c.reload) << c.width;
        EXPECT_EQ(d.buttons.Caption(42), c.filter);
        EXPECT_EQ(d.buttons.Caption(43), c.function);
        EXPECT_EQ(d.buttons.Caption(52), c.measure);
        EXPECT_EQ(d.buttons.Caption(58), c.protocol);
        EXPECT_EQ(d.buttons.Geometry(60).Left, d.seps.Geometry(8).Left + 90) << "the gap of 54 and 55 is closed";
        EXPECT_EQ(d.buttons.Geometry(58).Left, d.seps.Geometry(10).Left + 90);
        // Without "Reload" everything after it moves left by its width.
        const Box b43 = d.buttons.Geometry(43);
        // 330 twips is the width of button 44. When it is shown, separator 8 starts after it;
        // otherwise it starts right at the end of button 43.
        EXPECT_EQ(d.seps.Geometry(8).Left, b43.Left + b43.Width + (c.reload ? 330 : 0));
        (void)before45;
    }
}

TEST(ToolbarDock, AWidenedButtonPushesTheLaterOnesAFittingOneStays) {
    Dock d;
    d.buttons.b[52].caption = u"Me";  // 220 + 12 * 15 = 400 twips needed
    const int32_t before = d.buttons.Geometry(32).Left, sepBefore = d.seps.Geometry(1).Left;
    const int32_t left16 = d.buttons.Geometry(16).Left;
    d.dock->FitButtonCaption(52);
    EXPECT_EQ(d.buttons.Geometry(52).Width, 400);
    // The button grows from 330 to 400 twips, so the buttons and separators to its right on the
    // same toolbar move by the difference, 70.
    EXPECT_EQ(d.buttons.Geometry(32).Left, before + 70);
    EXPECT_EQ(d.seps.Geometry(1).Left, sepBefore + 70);
    EXPECT_EQ(d.buttons.Geometry(16).Left, left16);
    EXPECT_EQ(d.buttons.Geometry(5).Left, 15) << "side panel buttons stay";
    d.buttons.b[42].caption = u"F";
    d.dock->FitButtonCaption(42);
    // "F" needs 220 + 6 * 15 = 310 twips, less than the 330 it has. A button is widened when
    // needed but not narrowed.
    EXPECT_EQ(d.buttons.Geometry(42).Width, 330);
}

TEST(ToolbarDock, PositionMenuAutoHideAndClose) {
    Dock d;
    // Set without docking, to show that the menu takes its check mark from the stored position
    // each time it opens.
    d.f.toolPosition = 4;
    d.dock->ShowToolPositionMenu();
    EXPECT_TRUE(d.menus.Checked(u"mnuToolPosition", 4));
    EXPECT_FALSE(d.menus.Checked(u"mnuToolPosition", 2));
    EXPECT_EQ(d.menus.shown.back().menu, "mnuToolPositionMain");
    // Items 2 and 4 are positions and dock at once, 40 switches auto-hide on and off, and 60
    // closes the toolbar.
    d.dock->mnuToolPosition_Click(2);
    EXPECT_EQ(d.f.toolPosition, 2);
    EXPECT_EQ(d.toolbarPanel.box.Top, 0);
    d.dock->mnuToolPosition_Click(40);
    EXPECT_TRUE(d.f.autoHide);
    EXPECT_TRUE(d.menus.Checked(u"mnuToolPosition", 40));
    d.dock->mnuToolPosition_Click(40);
    EXPECT_FALSE(d.f.autoHide);
    // Put down directly, without its handler, so that closing the toolbar has a pressed button to
    // release.
    d.buttons.b[50].value = true;
    d.dock->mnuToolPosition_Click(60);
    EXPECT_FALSE(d.f.toolsVisible);
    EXPECT_FALSE(d.buttons.Value(50));
    EXPECT_FALSE(d.toolbarPanel.visible);
    // Button 50 shows it again at the side it had.
    d.Press(50);
    EXPECT_TRUE(d.toolbarPanel.visible);
    EXPECT_EQ(d.toolbarPanel.box.Top, 0);
}

TEST(ToolbarDock, DraggingAcrossTheMiddleOfTheScreenMovesItAtOnce) {
    Dock d;
    d.dock->SetToolPosition(2, true);
    // The middle is 512, half of the screen and not of the 1000-pixel client area, whose half of
    // 500 would already have moved the bar here.
    d.dock->DragOver(511);
    EXPECT_EQ(d.f.toolPosition, 2);
    d.dock->DragOver(512);
    EXPECT_EQ(d.f.toolPosition, 2) << "not greater than half stays at the top";
    d.dock->DragOver(513);
    EXPECT_EQ(d.f.toolPosition, 4);
    // The toolbar moves during the drag itself; no drop or other call is needed.
    EXPECT_EQ(d.toolbarPanel.box.Top, 1000 - 24);
    d.dock->DragOver(100);
    EXPECT_EQ(d.f.toolPosition, 2);
}

TEST(ToolbarDock, AutoHideThresholdsAtTheTopAndTheBottom) {
    Dock d;
    d.f.autoHide = true;
    d.dock->SetToolPosition(2, true);
    d.dock->AutoHideToolbar(false, 0, true);
    EXPECT_FALSE(d.toolbarPanel.visible);
    // A hidden toolbar at the top comes back only for a pointer above row 10, so 10 is just
    // outside and 9 just inside.
    d.dock->FormMouseMove(10);
    EXPECT_FALSE(d.toolbarPanel.visible);
    d.dock->FormMouseMove(9);
    EXPECT_TRUE(d.toolbarPanel.visible);
    // Once shown, the bar stays until the pointer is 9 pixels past its 24-pixel height: row 32
    // keeps it and row 33 hides it. The margin keeps it from flickering at its edge.
    d.dock->FormMouseMove(24 + 8);
    EXPECT_TRUE(d.toolbarPanel.visible);
    d.tip.shown = true;
    d.dock->FormMouseMove(24 + 9);
    EXPECT_FALSE(d.toolbarPanel.visible);
    EXPECT_FALSE(d.tip.shown);

    // Only the stored position changes here; the pointer limits follow it without another docking.
    d.f.toolPosition = 4;
    d.dock->FormMouseMove(1000 - 10);
    EXPECT_FALSE(d.toolbarPanel.visible);
    // The bottom mirrors the top: row 991 shows the bar and 990 does not. It then stays down to
    // row 968 and goes at 967.
    d.dock->FormMouseMove(1000 - 9);
    EXPECT_TRUE(d.toolbarPanel.visible);
    d.dock->FormMouseMove(1000 - 24 - 8);
    EXPECT_TRUE(d.toolbarPanel.visible);
    d.dock->FormMouseMove(1000 - 24 - 9);
    EXPECT_FALSE(d.toolbarPanel.visible);
    // Auto-hide off: the pointer changes nothing; an open sub-panel starts its timer.
    d.f.autoHide = false;
    // Auto-hide and the sub-panel timer are independent: the pointer leaves the bar alone but
    // still starts the timer that will close this panel.
    d.width.visible = true;
    d.dock->FormMouseMove(500);
    EXPECT_FALSE(d.toolbarPanel.visible);
    EXPECT_TRUE(d.toolsTimer.enabled);
    // Leaving button 50 hides an auto-hiding toolbar.
    d.f.autoHide = true;
    d.toolbarPanel.visible = true;
    // Goes through the bar, which must pass the event on to the dock for the toolbar to hide.
    d.bar->MouseExit(50);
    EXPECT_FALSE(d.toolbarPanel.visible);
}

}  // namespace
