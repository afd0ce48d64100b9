// The window/level bar's arithmetic: setting by ends and by width and
// centre, the events they raise, and edge and window drags under synthetic
// mouse columns, on a 200-pixel bar with border 2 (inset 1).
#include <gtest/gtest.h>

#include <vector>

#include "orvoview/controls/GrayLevelWindow.h"

using namespace orvoview;

namespace {

struct Bar {
    GrayLevelWindow w;
    std::vector<std::pair<float, float>> events;
    int shape = 0;
    explicit Bar(double width = 200) {
        w.controlWidth = [width] { return width; };
        w.newWindow = [this](float& ww, float& c) { events.push_back({ww, c}); };
        w.pointer = [this] { return shape; };
        w.setPointer = [this](int s) { shape = s; };
        w.CalcInnerArea();
    }
};

}  // namespace

TEST(GrayLevelWindow, InnerAreaFollowsTheBorder) {
    struct Case {
        int border;
        int inset;
    };
    for (const Case& c : {Case{0, 0}, Case{5, 2}, Case{10, 2}, Case{2, 1}, Case{7, 1}}) {
        Bar b;
        b.w.Border = c.border;
        b.w.CalcInnerArea();
        EXPECT_EQ(b.w.Inset, c.inset) << c.border;
        EXPECT_EQ(b.w.InnerLeft, c.inset + 1);
        EXPECT_EQ(b.w.InnerRight, 200 - c.inset - 1);
    }
}

TEST(GrayLevelWindow, SetLowHighMapsAndReports) {
    struct Case {
        int lo, hi;
        float width, centre;
        int x1, x2;
    };
    // Range 0..256 over columns 2..198 (span 196).
    const Case cases[] = {
        {0, 256, 256, 128, 2, 198},                                   // the whole range: the inner ends
        {0, 255, 256, 127.5f, 2, 197},                                // width 255 about 127.5 reads 256
        {0, 254, 254, 127, 2, 196},    {64, 192, 128, 128, 51, 149},  // 64 * 196 / 256 + 2 = 51
        {-50, 300, 256, 128, 2, 198},                                 // clamped ends: the whole range
    };
    for (const Case& c : cases) {
        Bar b;
        b.w.SetLowHigh(c.lo, c.hi);
        ASSERT_EQ(b.events.size(), 1u) << c.lo << ".." << c.hi;
        EXPECT_EQ(b.events[0].first, c.width) << c.lo << ".." << c.hi;
        EXPECT_EQ(b.events[0].second, c.centre) << c.lo << ".." << c.hi;
        EXPECT_EQ(b.w.X1, c.x1) << c.lo << ".." << c.hi;
        EXPECT_EQ(b.w.X2, c.x2) << c.lo << ".." << c.hi;
    }
    // Mapped edges that land on both inner ends snap the window to the range.
    Bar b;
    b.w.SetLowHigh(1, 255);  // 2.77 and 197.2: not both on the ends
    EXPECT_EQ(b.w.X1, 3);
    EXPECT_EQ(b.w.X2, 197);
    EXPECT_EQ(b.w.Low, 1);
    b.w.SetLowHigh(0, 256, false, false);
    EXPECT_EQ(b.events.size(), 1u);  // SendEvent False raises nothing
    Bar narrow(20);                  // span 16: 1..255 maps onto 2 and 18
    narrow.w.SetLowHigh(1, 255);
    EXPECT_EQ(narrow.w.Low, 0);
    EXPECT_EQ(narrow.w.High, 256);
}

TEST(GrayLevelWindow, SetWidthCenterKeepsAWindowBeyondTheRange) {
    Bar b;
    b.w.SetWidthCenter(400, 40);
    ASSERT_EQ(b.events.size(), 1u);  // one NewWindow, not two
    EXPECT_EQ(b.events[0], (std::pair<float, float>{400, 40}));
    EXPECT_EQ(b.w.Low, 0);  // clamped
    EXPECT_EQ(b.w.High, 240);
    EXPECT_EQ(b.w.WindowWidth, 400);
    EXPECT_EQ(b.w.WindowCenter, 40);
    // Width 0: width and centre come from the clamped ends.
    b.w.SetWidthCenter(0, -10);
    ASSERT_EQ(b.events.size(), 2u);
    EXPECT_EQ(b.w.Low, 0);
    EXPECT_EQ(b.w.High, -10);
    EXPECT_EQ(b.events[1], (std::pair<float, float>{-10, -5}));
    b.w.SetWidthCenter(100, 100, false, false);
    EXPECT_EQ(b.events.size(), 2u);
}

TEST(GrayLevelWindow, SetMinMaxAloneMovesNothing) {
    Bar b;
    b.w.SetLowHigh(64, 192);
    const int x1 = b.w.X1, x2 = b.w.X2;
    b.w.SetMinMax(0, 1024);
    EXPECT_EQ(b.w.X1, x1);
    EXPECT_EQ(b.w.X2, x2);
    b.w.SetLowHigh(64, 192);    // the next set maps onto the new range
    EXPECT_EQ(b.w.X1, 2 + 12);  // 64 * 196 / 1024 = 12.25
    EXPECT_EQ(b.w.X2, 2 + 37);  // 36.75
}

TEST(GrayLevelWindow, ZeroRangeAndZeroWidthNeverDivide) {
    Bar b;
    b.w.SetLowHigh(64, 192);
    b.w.SetMinMax(100, 100);
    b.w.SetLowHigh(90, 95);
    EXPECT_EQ(b.w.X1, 51);  // the edges stay where they were
    EXPECT_EQ(b.w.X2, 149);
    ASSERT_EQ(b.events.size(), 2u);
    EXPECT_EQ(b.events[1], (std::pair<float, float>{95 - 100, (100 + 95) / 2.0f}));  // clamped ends
    // A bar with no inner area: drags neither fail nor move the window.
    Bar flat(4);
    flat.w.SetLowHigh(10, 20);
    flat.events.clear();
    const int low = flat.w.Low, high = flat.w.High;
    flat.shape = 9;
    flat.w.MouseDown(1, 2);
    flat.w.MouseMove(3);
    flat.w.MouseMove(-40);
    EXPECT_TRUE(flat.events.empty());
    EXPECT_EQ(flat.w.Low, low);
    EXPECT_EQ(flat.w.High, high);
}

TEST(GrayLevelWindow, EdgeDragsWidenAboutTheCentreAndCollapse) {
    Bar b;
    b.w.SetLowHigh(64, 192);  // edges 51 and 149
    b.events.clear();
    b.w.MouseMove(51);  // near the left edge: the sizing pointer
    EXPECT_EQ(b.shape, 9);
    b.w.MouseDown(1, 51);
    EXPECT_TRUE(b.w.DragLeftEdge);
    b.w.MouseMove(41);  // the right edge mirrors about the centre
    EXPECT_EQ(b.w.X1, 41);
    EXPECT_EQ(b.w.X2, 159);
    ASSERT_EQ(b.events.size(), 1u);
    EXPECT_EQ(b.events[0].second, 128);  // the centre stays
    b.w.MouseMove(41);                   // no movement, no event
    EXPECT_EQ(b.events.size(), 1u);
    b.w.MouseMove(158.5);  // onto the right edge: a two-pixel window about the middle (100)
    EXPECT_EQ(b.w.X1, 99);
    EXPECT_EQ(b.w.X2, 101);
    b.w.MouseUp();
    EXPECT_FALSE(b.w.DragLeftEdge);

    Bar r;
    r.w.SetLowHigh(64, 192);
    r.shape = 9;
    r.w.MouseDown(1, 149);  // nearer the right edge
    EXPECT_TRUE(r.w.DragRightEdge);
    r.w.MouseMove(50);  // onto the left edge: collapse about the middle
    EXPECT_EQ(r.w.X1, 99);
    EXPECT_EQ(r.w.X2, 101);
}

TEST(GrayLevelWindow, WindowDragStopsAtTheEndsWithItsWidth) {
    Bar b;
    b.w.SetLowHigh(64, 192);  // 51..149
    b.events.clear();
    b.w.MouseDown(1, 100);  // between the edges, default pointer
    EXPECT_TRUE(b.w.DragWindow);
    b.w.MouseMove(110);
    EXPECT_EQ(b.w.X1, 61);
    EXPECT_EQ(b.w.X2, 159);
    b.w.MouseMove(300);  // far right: stops at the inner end, width kept
    EXPECT_EQ(b.w.X2, 198);
    EXPECT_EQ(b.w.X1, 198 - 98);
    const size_t n = b.events.size();
    b.w.MouseMove(320);  // further beyond the end: nothing moves, no event
    EXPECT_EQ(b.events.size(), n);
    b.w.MouseMove(-500);
    EXPECT_EQ(b.w.X1, 2);
    EXPECT_EQ(b.w.X2, 100);
    // A click outside the window and away from both edges grabs nothing.
    b.w.MouseUp();
    b.shape = 0;
    b.w.MouseDown(1, 150);
    EXPECT_FALSE(b.w.DragWindow || b.w.DragLeftEdge || b.w.DragRightEdge);
    // Disabled: no drags at all.
    b.w.Enabled = false;
    b.w.MouseDown(1, 50);
    EXPECT_FALSE(b.w.DragWindow);
}
