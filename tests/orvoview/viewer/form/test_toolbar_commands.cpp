// The pbMain Click dispatcher over recording fakes: what each button sends
// with an image, an empty cell and a video, the state it leaves; the
// re-click, echo and font-scale cases; exclusive tools; tool <-> button;
// the right-button dialogs; hover, sub-panels and the tooltip; twips.
#include <gtest/gtest.h>

#include <cmath>

#include "toolbar_support.h"

namespace {

using namespace toolbar_test;

// Records the keys sent, then lets the window's own receivers run them.
struct RecordingProperties : IViewProperties {
    // Points at the log of the window's ops, so property keys and direct calls end up in one list
    // in the order they were made.
    std::vector<std::string>* log = nullptr;
    // Writes the key, index and first two values, and drops the last argument. The doubles are cut
    // to whole numbers: "tool 0 1003 21" is key tool, index 0, tool 1003, button 21. A true flag
    // arrives as -1, as in "showtoptext 0 -1 0".
    void SetProperty(const String& prop, int16_t index, double value, double value2, double) override {
        log->push_back(U8(prop) + " " + std::to_string(index) + " " + std::to_string(long(value)) + " " +
                       std::to_string(long(value2)));
    }
};

// Holds pointers into itself, from props to ops.log and from the bar to props, so an instance must
// stay where it was built.
struct Recorded : Window {
    RecordingProperties props;
    explicit Recorded(int cells = 4) : Window(cells) {
        props.log = &ops.log;
        bar->Parts().properties = &props;
    }
    // Joins the entries with a bar after each one. Popups are kept in another list and come last,
    // so their place in the text says nothing about when they opened.
    std::string Log() {
        std::string all;
        for (const std::string& s : ops.log) all += s + "|";
        for (const auto& m : menus.shown) all += "popup " + m.menu + "|";
        return all;
    }
};

enum Context { kImage, kEmpty, kVideo };

// One button with its expected result in three contexts. A text need only occur somewhere in the
// log, but an empty one demands that the log is empty. There is no Value column for video.
struct Row {
    int16_t index;
    const char* image;  // what the log holds ("" nothing) with an image in the active cell
    bool imageValue;    // Value afterwards
    const char* empty;
    // True beside an empty text means that the button stays down although nothing was sent, as for
    // 51 or 16 over an empty cell.
    bool emptyValue;
    const char* video;
};

// In the tool rows the second number is the tool and the third the button, and the pairs agree
// with ToolToButton: tool 1003 belongs to button 21 and tool 1020 to button 7. Momentary buttons
// such as 31 or 44 are expected up again afterwards.
const Row kRows[] = {
    {0, "RefreshXY 1x1", true, "RefreshXY 1x1", true, "RefreshXY 1x1"},
    {3, "RefreshXY 2x2", true, "RefreshXY 2x2", true, "RefreshXY 2x2"},
    {51, "RefreshXY 2x3", true, "", true, "RefreshXY 2x3"},
    {5, "tool 0 1 5", true, "tool 0 1 5", true, "tool 0 1 5"},
    {6, "tool 0 1023 6", true, "tool 0 1023 6", true, "tool 0 1023 6"},
    {7, "tool 0 1020 7", true, "tool 0 1020 7", true, "tool 0 1020 7"},
    {16, "tool 0 0 16", true, "", true, "tool 0 0 16"},
    {21, "tool 0 1003 21", true, "", true, "tool 0 1003 21"},
    {25, "tool 0 7 25", true, "", true, "tool 0 7 25"},
    {40, "tool 0 1022 40", true, "tool 0 1022 40", true, "tool 0 1022 40"},
    {41, "tool 0 1024 41", true, "", true, "tool 0 1024 41"},
    {45, "tool 0 8 45", true, "", true, "tool 0 8 45"},
    {46, "labeler 0 1025 46", true, "", true, "labeler 0 1025 46"},
    {8, "ShareOverlay 1", false, "", true, "ShareOverlay 1"},
    {57, "ShareOverlay 1", false, "", true, "ShareOverlay 1"},
    {13, "ShareOverlay 1", false, "", true, "ShareOverlay 1"},
    {31, "Transform 1 31 101", false, "", false, "Transform 1 31 101"},
    {35, "Transform 1 35 101", false, "", false, "Transform 1 35 101"},
    {36, "CineMode 0", true, "", true, "CineMode 0"},
    {37, "CineMode 2", true, "", true, "CineMode 2"},
    {38, "CineMode 1", true, "", true, "CineMode 1"},
    {44, "reloadallimage 1 0 0", false, "", false, "reloadallimage 1 0 0"},
    {48, "showtoptext 0 -1 0", true, "", true, "showtoptext 0 -1 0"},
    {50, "showtoolbar 0 -1 0", true, "showtoolbar 0 -1 0", true, "showtoolbar 0 -1 0"},
    {60, "cell1.TextScale", false, "", false, "cell1.TextScale"},
    {63, "ShowLocalizerLines 1", true, "", true, "ShowLocalizerLines 1"},
    {42, "popup mnuFilterMain", false, "", false, "popup mnuFilterMain"},
    {43, "popup mnuFunctionMain", false, "", false, "popup mnuFunctionMain"},
    {52, "popup mnuMeasureMain", false, "", true, "popup mnuMeasureMain"},
    {30, "popup mnuLevelWidthMain", false, "", false, ""},
    {47, "popup mnuXYMain", false, "popup mnuXYMain", false, "popup mnuXYMain"},
    {53, "popup mnuSeriesMain", false, "popup mnuSeriesMain", false, "popup mnuSeriesMain"},
};

TEST(ToolbarDispatcher, EveryButtonOverImageEmptyCellAndVideo) {
    for (const Row& r : kRows) {
        for (Context c : {kImage, kEmpty, kVideo}) {
            // A new window for each combination, so no pressed button or log entry carries over
            // into the next one.
            Recorded w;
            // A video cell counts as holding no image too; only f.video sets it apart from an
            // empty one.
            if (c != kImage) w.ops.cells[0].image = false;
            if (c == kVideo) w.f.video = true;
            w.Press(r.index);
            const std::string log = w.Log();
            const char* want = c == kImage ? r.image : c == kEmpty ? r.empty : r.video;
            SCOPED_TRACE("button " + std::to_string(r.index) + " context " + std::to_string(int(c)) + " log " + log);
            // Searches instead of comparing, because one press may log further steps besides the
            // one listed.
            if (*want) EXPECT_NE(log.find(want), std::string::npos);
            else EXPECT_EQ(log, "");
            if (c != kVideo) {
                EXPECT_EQ(w.buttons.Value(r.index), c == kImage ? r.imageValue : r.emptyValue);
            }
        }
    }
}

TEST(ToolbarDispatcher, ColourAndWidthReachEveryCellAndShowTheirFace) {
    Recorded w;
    // Opened beforehand, so that the check below can see the choice of a colour close the panel.
    w.colour.visible = true;
    w.Press(57);
    for (auto& c : w.ops.cells) EXPECT_EQ(c.foreColor, 0);
    // Button 108 opens the colours and takes on the face of the chosen one; 112 does the same for
    // line widths.
    EXPECT_EQ(w.buttons.PictureFrame(108), 69);
    EXPECT_FALSE(w.colour.visible);
    w.Press(13);
    for (auto& c : w.ops.cells) EXPECT_EQ(c.lineWidth, 3);
    EXPECT_EQ(w.buttons.PictureFrame(112), 25);
    // The openers toggle their sub-panel and give it the focus.
    w.Press(112);
    EXPECT_TRUE(w.width.visible);
    // The focus is taken once, on opening. The second press only hides the panel.
    EXPECT_EQ(w.width.focus, 1);
    // The opener springs back, so its Value does not tell whether the panel is open; the panel's
    // visible flag does.
    EXPECT_FALSE(w.buttons.Value(112));
    w.Press(112);
    EXPECT_FALSE(w.width.visible);
}

TEST(ToolbarDispatcher, PressedToolClickedAgainStaysDownAndSendsNothing) {
    Recorded w;
    w.Press(21);
    // Drops what the first press sent, so the log shows the second press alone.
    w.ops.log.clear();
    w.Press(21);  // the ribbon comes up; the handler presses it again, silently
    EXPECT_TRUE(w.buttons.Value(21));
    EXPECT_EQ(w.Log(), "");
    // The next real click is not swallowed.
    w.Press(16);
    // Were the flag that silences the re-press left set, this click would send nothing.
    EXPECT_NE(w.Log().find("tool 0 0 16"), std::string::npos);
    EXPECT_FALSE(w.buttons.Value(21));
}

TEST(ToolbarDispatcher, TextButtonFromABroadcastStoresButSendsNothing) {
    Recorded w;
    w.f.doNotSend = true;
    // Setting Value runs the same click handler as a press. While doNotSend is set, the handler
    // updates showTopText but sends nothing, which keeps a received broadcast from being sent out
    // again.
    w.buttons.SetValue(48, true);
    EXPECT_TRUE(w.f.showTopText);
    EXPECT_EQ(w.Log(), "");
    w.f.doNotSend = false;
    w.buttons.SetValue(48, false);
    EXPECT_FALSE(w.f.showTopText);
    // False is sent as 0, where true is sent as -1.
    EXPECT_NE(w.Log().find("showtoptext 0 0 0"), std::string::npos);
}

TEST(ToolbarDispatcher, GrowThenShrinkFontScalesBack) {
    Recorded w;
    w.Press(60);
    // Growing multiplies the scale by 1.1 and shrinking by 1 / 1.1, so the pair returns to 1 apart
    // from float rounding; hence the tolerance in the next check.
    EXPECT_FLOAT_EQ(w.ops.cells[0].scale, 1.1f);
    w.Press(61);
    EXPECT_NEAR(w.ops.cells[0].scale, 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(float(1.0 / 1.1), 0.9090909f);
}

TEST(ToolbarDispatcher, PlayStartsAndStopsAStackCine) {
    Recorded w;
    // The tag holds the cell's position as text, and cine starts from there: "7" gives cinePos 7.
    w.ops.cells[0].tag = u"7";
    w.Press(39);
    EXPECT_TRUE(w.cine.enabled);
    EXPECT_EQ(w.buttons.PictureFrame(39), 18);
    EXPECT_EQ(w.f.cinePos, 7);
    // The button is released at once. Whether cine runs is kept in the timer and shown by the
    // face, 18 while playing and 17 when stopped, so the next press can be a stop.
    EXPECT_FALSE(w.buttons.Value(39));
    w.ops.log.clear();
    w.Press(39);
    EXPECT_FALSE(w.cine.enabled);
    EXPECT_EQ(w.buttons.PictureFrame(39), 17);
    // An exact comparison, so the order of the steps on stopping counts, and any extra call would
    // fail the test.
    EXPECT_EQ(w.Log(), "AlbumShowFocus|ShowLevelWidth|filtermeasure 0 0 0|ShowSeriesCaption 1|");
}

TEST(ToolbarDispatcher, MultiFrameWithADisabledSliderRefusesToPlay) {
    Recorded w;
    w.f.multiFrame = true;
    w.slider.enabled = false;
    w.Press(39);
    // A refusal leaves the same state as being stopped: no timer, face 17 and the button up.
    EXPECT_FALSE(w.cine.enabled);
    EXPECT_EQ(w.buttons.PictureFrame(39), 17);
    EXPECT_FALSE(w.buttons.Value(39));
}

TEST(ToolbarDispatcher, AFailedPlayShowsTheCodecMessageAndReleasesPlay) {
    Recorded w;
    w.f.video = true;
    w.player.fail = true;
    w.Press(39);
    ASSERT_EQ(w.messages.shown.size(), 1u);
    // The "box" prefix marks a message box, whereas a reported error is recorded with "error" and
    // its number. A failed play gives the first kind.
    EXPECT_EQ(w.messages.shown[0], "box There is no MPEG Codec");
    EXPECT_FALSE(w.buttons.Value(39));
    EXPECT_EQ(w.buttons.PictureFrame(39), 17);
    EXPECT_FALSE(w.cine.enabled);
    // Playing a video switches the slider off, so a failed start must leave it usable.
    EXPECT_TRUE(w.slider.enabled);
    // A video that plays: 200 ms ticks, the slider off while playing, back on at stop.
    w.player.fail = false;
    // The same window is used again on purpose: the failure must not leave a state that keeps the
    // next play from starting.
    w.Press(39);
    EXPECT_EQ(w.player.state, 2);
    EXPECT_EQ(w.cine.interval, 200);
    EXPECT_FALSE(w.slider.enabled);
    w.Press(39);
    EXPECT_EQ(w.player.state, 0);
    EXPECT_TRUE(w.slider.enabled);
}

TEST(ToolbarDispatcher, AnyOtherErrorReleasesTheMomentaryButtonAndIsReported) {
    // Fails inside the operation itself, after the button has gone down, so the release must come
    // from the dispatcher's error path.
    struct Throwing : FakeOps {
        void TransformImage(int32_t, int32_t, int32_t) override { orvo::forms::Raise(380, u"VImage", u"Bad image"); }
    };
    Recorded w;
    Throwing ops;
    // From here the bar calls the throwing operations, and w.ops no longer records anything.
    w.bar->Parts().ops = &ops;
    w.Press(33);
    EXPECT_FALSE(w.buttons.Value(33));
    ASSERT_EQ(w.messages.shown.size(), 1u);
    // Number and description are reported; the source name "VImage" is not part of the text.
    EXPECT_EQ(w.messages.shown[0], "error 380 Bad image");
}

TEST(ToolbarDispatcher, MenusOpenBelowTopToolbarButtonsAndAboveABottomToolbar) {
    Recorded w;
    // Armed beforehand to show that opening a menu cancels a waiting tooltip.
    w.tooltipTimer.enabled = true;
    w.Press(43);
    ASSERT_EQ(w.menus.shown.size(), 1u);
    // 9045 twips at 15 per pixel put the menu at x = 603. Its y is (15 + 330 - 15) / 15 = 22.
    EXPECT_FLOAT_EQ(w.menus.shown[0].x, 9045.0f / 15);
    EXPECT_FLOAT_EQ(w.menus.shown[0].y, (15 + 330 - 15) / 15.0f);
    EXPECT_FALSE(w.tooltipTimer.enabled);
    w.f.toolPosition = 4;
    w.toolbarPanel.box = {0, 700, 1000, 24};
    w.Press(43);
    // The menu is anchored at the button's top edge: 15 twips are 1 pixel, added to the toolbar's
    // top at 700.
    EXPECT_FLOAT_EQ(w.menus.shown[1].y, 701.0f);
    // A side-panel button: at its bottom-right corner, 47 one width further right.
    w.side.box = {900, 40, 180, 600};
    // The row lies inside the side panel and is measured in twips, while the panel's own box is in
    // pixels, so the sums below convert only the inner part.
    w.rows[0].box = {15, 150, 2600, 360};
    w.Press(47);
    // The inner part is 2505 / 15 = 167 pixels, so x = 900 + 167 - 1 + 26 = 1092, where 26 is the
    // extra button width of 390 twips.
    EXPECT_FLOAT_EQ(w.menus.shown[2].x, 900 + (15 + 2100 + 390) / 15.0f - 1 + 390 / 15.0f);
    // 495 twips are 33 pixels, so y = 40 + 33 - 1 = 72.
    EXPECT_FLOAT_EQ(w.menus.shown[2].y, 40 + (150 + 15 + 330) / 15.0f - 1);
}

TEST(ToolbarDispatcher, FilterAndFunctionItemsFollowTheBitDepth) {
    struct Case {
        int32_t bits;
        // Gray at 8 or 16 bits and colour at 24 bits allow the filters; 8-bit colour allows none.
        // Conversion to gray is offered for colour images, conversion to colour for 8-bit images,
        // gray or not.
        bool gray, filters, toGray, toColour;
    };
    for (const Case& c : {Case{8, false, false, true, true}, Case{16, true, true, false, false},
                          Case{8, true, true, false, true}, Case{24, false, true, true, false}}) {
        Recorded w;
        w.ops.cells[0].bits = c.bits;
        w.ops.cells[0].gray = c.gray;
        // The items are enabled or greyed when their menu opens, so both menus have to be opened
        // before the checks.
        w.Press(42);
        w.Press(43);
        for (int item = 10; item <= 120; item += 10)
            EXPECT_EQ(w.menus.Enabled(u"mnuFilter", item), c.filters) << c.bits;
        EXPECT_EQ(w.menus.Enabled(u"mnuFunction", 30), c.toGray) << c.bits;
        EXPECT_EQ(w.menus.Enabled(u"mnuFunction", 40), c.toColour) << c.bits;
    }
}

TEST(ToolbarTools, TwoWindowsShareTheToolAndEndTheEcho) {
    Window a, b;
    // Only a is pressed, yet b must take over the tool, the pressed button and mToolButton,
    // without the two setting each other off endlessly.
    a.Press(21);
    for (Window* w : {&a, &b}) {
        for (auto& c : w->ops.cells) EXPECT_EQ(c.tool, 1003);
        EXPECT_TRUE(w->buttons.Value(21));
        EXPECT_EQ(w->bar->mToolButton, 21);
    }
    b.ops.cells[3].image = false;
    a.Press(16);
    for (Window* w : {&a, &b}) {
        EXPECT_FALSE(w->buttons.Value(21));
        EXPECT_TRUE(w->buttons.Value(16));
        // The earlier button is remembered in both windows, not just in the one that was clicked.
        EXPECT_EQ(w->bar->mLastToolButton, 21);
    }
    // This cell held 1003 after the first press, so 3 shows that it was actively reset and neither
    // skipped nor given the new tool 0.
    EXPECT_EQ(b.ops.cells[3].tool, 3) << "an empty cell gets no tool";
    EXPECT_EQ(b.ops.cells[0].tool, 0);
}

// The tool buttons sit in separate containers, so a press in one has to release the button held
// down in another. Each case presses two tools in turn and expects just the second to stay down.
TEST(ToolbarTools, ReleaseOtherToolsJoinsTheContainers) {
    struct Case {
        int16_t first, second;
        std::vector<int16_t> released;
    };
    for (const Case& c : {Case{5, 16, {5}}, Case{21, 5, {21}}, Case{6, 5, {6}}, Case{7, 40, {7}}, Case{40, 5, {40}},
                          Case{41, 6, {41}}}) {
        Window w;
        w.Press(c.first);
        w.Press(c.second);
        for (int16_t r : c.released) EXPECT_FALSE(w.buttons.Value(r)) << c.first << " then " << c.second;
        EXPECT_TRUE(w.buttons.Value(c.second));
    }
    Window w;
    // Written straight into the fakes, past the click handler, to get three tools down at once, a
    // state that normal clicks would not leave.
    for (int16_t i : {5, 6, 7}) w.buttons.b[i].value = true;
    w.bar->ReleaseOtherTools(40);
    for (int16_t i : {5, 6, 7}) EXPECT_FALSE(w.buttons.Value(i));
}

// Tools without a button of their own, including negative and very large numbers, fall back to
// button 5, so a caller always gets a usable index.
TEST(ToolbarTools, ToolToButtonWithUnknownTools) {
    const std::pair<int32_t, int16_t> cases[] = {{0, 16},    {1, 5},     {3, 5},     {1026, 5},  {1024, 41},
                                                 {1003, 21}, {1020, 7},  {1022, 40}, {1023, 6},  {8, 45},
                                                 {1025, 46}, {1015, 55}, {-7, 5},    {99999, 5}, {1014, 20}};
    for (auto [tool, button] : cases) EXPECT_EQ(ViewerToolbar::ToolToButton(tool), button) << tool;
}

TEST(ToolbarButtons, InitGivesEveryButtonItsKeyTagAndPlainFacesTheDownStrip) {
    Window w;
    // A tag that is already there must be overwritten as well, here with Key_42.
    w.buttons.b[42].tag = u"1348";
    w.bar->InitToolbarButtons();
    for (auto& [i, b] : w.buttons.b) {
        EXPECT_EQ(b.tag, u"Key_" + orvo::forms::FromUtf8(std::to_string(i)));
        // The down strip needs picture frames and an empty tagVariant; a button lacking either one
        // keeps it off.
        EXPECT_EQ(b.downStrip, b.tagVariant.empty() && b.frames != 0) << i;
    }
}

TEST(ToolbarButtons, RightButtonOpensTheToolDialogsWithoutChangingTheTool) {
    Window w;
    w.Press(21);
    w.bar->MouseDown(25, 2);
    // The fake dialog does not confirm until told to, so this first right click must leave the
    // cell's values alone.
    EXPECT_EQ(w.ops.cells[0].probe[0], 0) << "cancelled";
    w.dialogs.confirm = true;
    w.bar->MouseDown(25, 2);
    // Packs three values into one number: 1002, 21 and 9 give 10020000 + 2100 + 9 = 10022109.
    // Every cell gets them, not just the active one.
    for (auto& c : w.ops.cells) EXPECT_EQ(c.probe[0] * 10000 + c.probe[1] * 100 + c.probe[2], 1002 * 10000 + 2109);
    w.bar->MouseDown(28, 2);
    for (auto& c : w.ops.cells) EXPECT_EQ(c.wand, 33);
    w.f.activeCell = 2;
    w.bar->MouseDown(45, 2);
    // Unlike the probe and wand settings, the region goes to the active cell alone, here cell 2.
    EXPECT_EQ(w.ops.log.back(), "cell2.SetRoi 10,20,300,400");
    w.bar->MouseDown(6, 2);
    EXPECT_EQ(w.magnifier.menuFor, "CT");
    EXPECT_EQ(w.menus.shown.back().menu, "mnuMagGlassMain");
    // Four tool buttons were right-clicked, yet the tool chosen with the left button is still the
    // one in use.
    EXPECT_TRUE(w.buttons.Value(21));
    EXPECT_EQ(w.ops.cells[0].tool, 1003);
}

TEST(ToolbarButtons, HoverSwapsAndClosesTheSubPanels) {
    Window w;
    w.bar->MouseEnter(112, 0, 0);
    EXPECT_FALSE(w.width.visible) << "hovering the opener opens nothing";
    w.colour.visible = true;
    // The same hover now opens the width panel, because another sub-panel was open. Hovering swaps
    // panels but does not open a first one.
    w.bar->MouseEnter(112, 0, 0);
    EXPECT_FALSE(w.colour.visible);
    EXPECT_TRUE(w.width.visible);
    w.bar->MouseEnter(9, 0, 0);
    EXPECT_TRUE(w.colour.visible);
    EXPECT_FALSE(w.width.visible);
    // A button that opens no sub-panel closes whichever one is open.
    w.bar->MouseEnter(21, 0, 0);
    EXPECT_FALSE(w.colour.visible);
    EXPECT_FALSE(w.width.visible);
    // The sub-panel timer closes both.
    w.width.visible = true;
    w.toolsTimer.enabled = true;
    w.bar->tmrTools_Timer();
    EXPECT_FALSE(w.width.visible);
    // The timer stops itself after firing once.
    EXPECT_FALSE(w.toolsTimer.enabled);
}

TEST(ToolbarButtons, TooltipComesAfterItsTimerAtTheMouseBelowTheButton) {
    Window w;
    w.tip.shown = true;
    w.bar->MouseEnter(21, 45, 30);
    EXPECT_FALSE(w.tip.shown) << "a shown tooltip goes when another button is entered";
    EXPECT_TRUE(w.tooltipTimer.enabled);
    // The tooltip is placed by the latest mouse position, so this move replaces the (45, 30) given
    // on entering.
    w.bar->MouseMove(21, 60, 90);
    // (60, 330 + 90) twips = (4, 28) pixels in the button, on the screen from (100, 200).
    w.bar->tmrTooltip_Timer();
    EXPECT_TRUE(w.tip.shown);
    EXPECT_EQ(w.tip.text, u"#1402");
    // The position is worked out in pixels, 100 + 4 and 200 + 28, and turned back into twips for
    // the tooltip.
    EXPECT_FLOAT_EQ(w.tip.left, 104 * 15.0f);
    EXPECT_FLOAT_EQ(w.tip.top, 228 * 15.0f);
    // Leaving before the timer cancels it.
    w.tip.shown = false;
    w.bar->MouseEnter(16, 0, 0);
    w.bar->MouseExit(16);
    // Leaving has to stop the timer, or the tooltip would appear for a button that the mouse is no
    // longer over.
    EXPECT_FALSE(w.tooltipTimer.enabled);
}

TEST(ToolbarButtons, TwipsAndPixelsAt96And120Dpi) {
    Window w;
    // An inch has 1440 twips, so 96 dpi gives 15 per pixel and 120 dpi gives 12. Here 330 / 15 =
    // 22.
    EXPECT_EQ(w.bar->ToPixelsX(330), 22);
    EXPECT_EQ(w.bar->ToTwipsX(22), 330);
    // 7 / 15 is about 0.47 and rounds down, while the 8 / 15 below is about 0.53 and rounds up.
    EXPECT_EQ(w.bar->ToPixelsX(7), 0);
    EXPECT_EQ(w.bar->ToPixelsY(8), 1);
    w.screen.tpp = 12;
    // Rounding halves upwards would give 1 here; the 1.5 below becomes 2 under either rule, so
    // this line is the one that tells them apart.
    EXPECT_EQ(w.bar->ToPixelsX(6), 0);   // 0.5: halves to even
    EXPECT_EQ(w.bar->ToPixelsX(18), 2);  // 1.5
    EXPECT_EQ(w.bar->ToTwipsY(3), 36);
}

}  // namespace
