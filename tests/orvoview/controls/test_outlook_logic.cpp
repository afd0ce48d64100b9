// The side bar's arithmetic and its hover/press machine, without a window:
// slot tables, layout tops, icon sizes and face geometry at three densities,
// caption lines and fitting, and the click rules under synthetic mouse input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvoview/controls/OutlookLayout.h"
#include "orvoview/controls/OutlookMouse.h"
#include "orvoview/controls/ControlTexts.h"

using namespace orvoview;

TEST(OutlookLayout, SlotTablesFollowTheDepth) {
    EXPECT_EQ(BuildSlotTable(9, false), (SlotTable{0, 1, 5, 2, 3, 6, 4}));
    EXPECT_EQ(BuildSlotTable(8, false), (SlotTable{0, 1, 2, 3, 6, 4, -1}));
    EXPECT_EQ(BuildSlotTable(7, true), (SlotTable{0, 1, 2, 6, 4, -1, -1}));
    EXPECT_EQ(BuildSlotTable(7, false), (SlotTable{0, 1, 2, 3, 4, -1, -1}));
    EXPECT_EQ(BuildSlotTable(6, true), (SlotTable{0, 1, 2, 4, -1, -1, -1}));
    EXPECT_EQ(BuildSlotTable(-3, true), (SlotTable{0, 1, 2, 4, -1, -1, -1}));
}

TEST(OutlookLayout, IconSizeAndOffsetsFollowTheDensity) {
    EXPECT_EQ(OutlookIconSize(15), 32);
    EXPECT_EQ(OutlookIconSize(12), 40);
    EXPECT_EQ(OutlookIconSize(14.9), 40);
    EXPECT_EQ(OutlookIconSize(11.9), 48);
    EXPECT_EQ(OutlookIconSize(10), 48);
    struct Case {
        bool user, maximised;
        double tpp;
        int L, R;
    };
    for (const Case& c : {Case{true, true, 15, -2, -2}, Case{true, true, 12, -2, 3}, Case{true, false, 15, -1, -1},
                          Case{true, false, 12, -1, 0}, Case{false, true, 15, 0, 0}}) {
        const OutlookOffsets o = LayoutOffsets(c.user, c.maximised, c.tpp);
        EXPECT_EQ(o.L, c.L) << c.tpp;
        EXPECT_EQ(o.R, c.R) << c.tpp;
    }
}

// At 15, 12 and 10 twips per pixel: the canvas is the 1050-twip box plus 6
// pixels; the icon is centred on it; a two-line caption starts under the icon.
TEST(OutlookLayout, FaceGeometryAtThreeDensities) {
    struct Case {
        double tpp;
        int canvas;
        int icon;
        int iconX;
        int iconY;
        double line1Y;
    };
    const Case cases[] = {
        {15, 76, 32, 22, 4, 37},         // 70 + 6; y 4 gives s + 5
        {12, 94, 40, 27, 6, 40 + 9.6},   // 87.5 rounds to 88, + 6
        {10, 111, 48, 32, 6, 48 + 9.6},  // (111 - 48) / 2 = 31.5 rounds to even 32
    };
    for (const Case& c : cases) {
        const int canvas = RoundHalfEven(1050 / c.tpp) + 6;
        EXPECT_EQ(canvas, c.canvas) << c.tpp;
        const int s = OutlookIconSize(c.tpp);
        EXPECT_EQ(s, c.icon);
        const OutlookFaceGeometry g = FaceGeometry(canvas, 68, s, true, c.tpp, 30, 13);
        EXPECT_EQ(g.iconX, c.iconX) << c.tpp;
        EXPECT_EQ(g.iconY, c.iconY) << c.tpp;
        EXPECT_DOUBLE_EQ(g.line1Y, c.line1Y) << c.tpp;
        EXPECT_DOUBLE_EQ(g.line1X, (canvas - 30) / 2.0);  // not rounded
    }
    // One line: the icon's top is a third of what the icon and line leave, plus 2 below 15.
    const OutlookFaceGeometry one15 = FaceGeometry(76, 68, 32, false, 15, 30, 13);
    EXPECT_EQ(one15.iconY, RoundHalfEven((68 - 32 - 13) / 3.0));
    EXPECT_DOUBLE_EQ(one15.line1Y, 32 + 1.6 * one15.iconY);
    const OutlookFaceGeometry one12 = FaceGeometry(94, 85, 40, false, 12, 30, 16);
    EXPECT_EQ(one12.iconY, RoundHalfEven((85 - 40 - 16) / 3.0) + 2);
    EXPECT_EQ(SecondLineX(76, 100), 1);  // never left of column 1
    EXPECT_EQ(SecondLineX(76, 41), 18);  // 17.5 to even
}

TEST(OutlookLayout, ColumnAndBottomButtons) {
    const double H = 68;
    const SlotTable slots = BuildSlotTable(6, false);  // after the main window's load
    std::map<int, double> tops;
    // Tall bar: Exit alone sits SH - H - 2; with Log Off, SH - 2H - 3 and SH - H - 3.
    OutlookPlacement p = LayoutOutlook(slots, tops, H, 80, 800, {-1, -1}, false);
    EXPECT_EQ(p.background.left, 1);
    EXPECT_EQ(p.background.width, 80 - 3);
    EXPECT_EQ(p.background.height, 800);
    EXPECT_EQ(p.buttons.at(0).top, 3);
    EXPECT_EQ(p.buttons.at(1).top, H + 3);
    EXPECT_EQ(p.buttons.at(2).top, 2 * H + 3);
    EXPECT_EQ(p.buttons.at(4).top, 3 * H + 3);
    EXPECT_EQ(p.buttons.at(0).left, 3);
    EXPECT_EQ(p.buttons.at(kExitButton).top, 800 - H - 2);
    EXPECT_EQ(p.buttons.count(kLogOffButton), 0u);
    p = LayoutOutlook(slots, tops, H, 80, 800, {-1, -1}, true);
    EXPECT_EQ(p.buttons.at(kLogOffButton).top, 800 - 2 * H - 3);
    EXPECT_EQ(p.buttons.at(kExitButton).top, 800 - H - 3);
    // Short bar: Exit right at the column's bottom B; Log Off at B - 1 and Exit below it.
    const double B = 3 * H + 3 + H;
    p = LayoutOutlook(slots, tops, H, 80, 200, {-1, -1}, false);
    EXPECT_EQ(p.buttons.at(kExitButton).top, B);
    p = LayoutOutlook(slots, tops, H, 80, 200, {-1, -1}, true);
    EXPECT_EQ(p.buttons.at(kLogOffButton).top, B - 1);
    EXPECT_EQ(p.buttons.at(kExitButton).top, B - 1 + H);
}

TEST(OutlookLayout, CaptionLinesAndTheExtraText) {
    OutlookCaption c = SplitOutlookCaption(u"Import//Dicoms", {});
    EXPECT_TRUE(c.twoLines);
    EXPECT_EQ(c.line1, u"Import");
    EXPECT_EQ(c.line2, u"Dicoms");
    c = SplitOutlookCaption(u"Send &// Receive ", {});
    EXPECT_EQ(c.line1, u"Send &");
    EXPECT_EQ(c.line2, u"Receive");
    c = SplitOutlookCaption(u"Patient", {});
    EXPECT_FALSE(c.twoLines);
    EXPECT_EQ(c.line1, u"Patient");
    // ChangeCurrentUser: the user name becomes the second line; a second name replaces it.
    c = SplitOutlookCaption(u"Log Off", u"anna");
    EXPECT_EQ(c.tag, u"Log Off//anna");
    c = SplitOutlookCaption(c.tag, u"bruno");
    EXPECT_EQ(c.tag, u"Log Off//bruno");
    EXPECT_EQ(c.line1, u"Log Off");
    EXPECT_EQ(c.line2, u"bruno");
    c = SplitOutlookCaption(c.tag, {});  // an empty name keeps the second one
    EXPECT_EQ(c.line2, u"bruno");
}

TEST(OutlookLayout, FitTextCutsAndDropsTwoMore) {
    auto width = [](const String& s) { return 6.0 * double(s.size()); };
    EXPECT_EQ(FitText(u"Dicoms", 76, width), u"Dicoms");  // 36 + 4 fits
    // 20 characters (120 px) on 76: cut to 12 (72 + 4 = 76), then two more go.
    EXPECT_EQ(FitText(u"abcdefghijklmnopqrst", 76, width), u"abcdefghij...");
    EXPECT_EQ(FitText(u"abcdefghijklm", 76, width), u"abcdefghij...");
    EXPECT_EQ(FitText(u"abcdef", 2, width), u"...");  // nothing fits: no crash
}

namespace {

// The bar's side of the machine, writing what it is asked into a log.
struct FakeBar : OutlookButtons {
    std::vector<std::string> log;
    void Capture(int i) override { log.push_back("capture " + std::to_string(i)); }
    void ReleaseCapture() override { log.push_back("release"); }
    void DrawFrame(int i) override { log.push_back("frame " + std::to_string(i)); }
    void ClearFrame(int i) override { log.push_back("clear " + std::to_string(i)); }
    void StartTimer() override { log.push_back("timer on"); }
    void StopTimer() override { log.push_back("timer off"); }
    void Click(int16_t& i) override { log.push_back("Click " + std::to_string(i)); }
    double ButtonWidth(int) override { return 76; }
    double ButtonHeight(int) override { return 68; }
    std::vector<std::string> Take() { return std::exchange(log, {}); }
};

using Log = std::vector<std::string>;

}  // namespace

TEST(OutlookMouseMachine, HoverPressReleaseClicksAndTheTimerClearsTheFrame) {
    FakeBar bar;
    OutlookMouse m(bar);
    m.MouseMove(1, 10, 10);  // hover: capture and frame
    EXPECT_EQ(bar.Take(), (Log{"capture 1", "clear 0", "frame 1"}));
    m.MouseDown(1, 1, 10, 10);
    EXPECT_EQ(bar.Take(), (Log{"frame 1"}));
    m.MouseUp(1, 1, 10, 10);
    EXPECT_EQ(bar.Take(), (Log{"frame 1", "timer on", "Click 1", "release"}));
    EXPECT_FALSE(m.captured);
    m.TimerTick();
    EXPECT_EQ(bar.Take(), (Log{"clear 1", "timer off"}));
}

TEST(OutlookMouseMachine, PressLeaveReleaseRaisesNoClick) {
    FakeBar bar;
    OutlookMouse m(bar);
    m.HotButton(2);
    bar.Take();
    m.MouseDown(2, 1, 5, 5);
    m.MouseMove(2, 80, 5);   // outside: frame removed
    m.MouseMove(2, 75, 67);  // back inside: frame again (75 < 76, 67 <= 67)
    m.MouseMove(2, 76, 5);   // the right edge column is outside
    m.MouseUp(2, 1, 76, 5);
    EXPECT_EQ(bar.Take(), (Log{"capture 2", "frame 2", "clear 2", "frame 2", "clear 2", "release"}));
    EXPECT_FALSE(m.pressed);
    EXPECT_FALSE(m.captured);
}

TEST(OutlookMouseMachine, RightClickKeepsTheFrameAndReleasesTheCapture) {
    FakeBar bar;
    OutlookMouse m(bar);
    m.MouseMove(3, 10, 10);
    bar.Take();
    m.MouseDown(3, 2, 10, 10);
    m.MouseUp(3, 2, 10, 10);
    EXPECT_EQ(bar.Take(), (Log{"release"}));  // no Click, no clear
    EXPECT_FALSE(m.captured);
    EXPECT_FALSE(m.otherButton);
}

TEST(OutlookMouseMachine, LeavingAHoveredButtonReleasesIt) {
    FakeBar bar;
    OutlookMouse m(bar);
    m.MouseMove(0, 10, 10);
    bar.Take();
    m.MouseMove(0, -1, 10);
    EXPECT_EQ(bar.Take(), (Log{"clear 0", "release"}));
    m.MouseMove(4, 10, 10);  // the next button takes the frame from the last hot one
    EXPECT_EQ(bar.Take(), (Log{"capture 4", "clear 0", "frame 4"}));
    EXPECT_EQ(m.HotButton(), 4);
}
