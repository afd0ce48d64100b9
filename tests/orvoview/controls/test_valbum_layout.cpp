// The album's grid arithmetic: grid size, cell origins, scroll bar set-up,
// rows kept on a re-grid, and the rows that bring an image onto the page.
#include <gtest/gtest.h>

#include "orvoview/controls/VAlbumLayout.h"

using namespace orvoview;

namespace {

AlbumGeometry ThreeByTwo() {
    AlbumGeometry g;
    g.ScaleWidth = 340;   // (340 - 17 - 2) / 106 = 3 columns
    g.ScaleHeight = 180;  // 180 / 88 = 2 rows
    g.ScrollBarWidth = 17;
    return g;
}

TEST(VAlbumLayout, GridSizeCountsTheBarAndTheBorder) {
    struct Case {
        int width, height, bar, border, cols, rows;
    } cases[] = {
        {340, 180, 17, 0, 3, 2}, {337, 180, 17, 0, 3, 2},  // 318 + 17 + 2
        {336, 180, 17, 0, 2, 2},                           // one pixel short of the third column
        {336, 180, 17, 1, 3, 2},                           // a border: the 2 pixels come back
        {320, 180, 0, 0, 3, 2},                            // ScrollWidth 0: the bar no longer counts
        {340, 175, 17, 0, 3, 1}, {10, 10, 17, 0, 1, 1},    // below one: one
    };
    for (const Case& c : cases) {
        AlbumGeometry g = ThreeByTwo();
        g.ScaleWidth = c.width;
        g.ScaleHeight = c.height;
        g.ScrollBarWidth = c.bar;
        g.BorderStyle = c.border;
        const AlbumGrid grid = AlbumGridFor(g, g.TWidth, g.THeight);
        EXPECT_EQ(grid.cols, c.cols) << c.width << " " << c.bar;
        EXPECT_EQ(grid.rows, c.rows) << c.height;
    }
    AlbumGeometry g = ThreeByTwo();
    g.ScaleWidth = 4 * 106 + 2;  // 4 columns only without the bar
    EXPECT_EQ(AlbumGridFor(g, 98, 80).cols, 3);
    g.ScrollBarWidth = 0;
    EXPECT_EQ(AlbumGridFor(g, 98, 80).cols, 4);
}

TEST(VAlbumLayout, CellOriginsKeepFourPixelsAndUseTheGap) {
    AlbumGeometry g = ThreeByTwo();
    AlbumRect r = AlbumCellRect(g, 3, 1);
    EXPECT_EQ(r.left, 8);
    EXPECT_EQ(r.top, 8);
    EXPECT_EQ(r.width, 98);
    r = AlbumCellRect(g, 3, 6);
    EXPECT_EQ(r.left, 8 + 2 * 106);
    EXPECT_EQ(r.top, 8 + 88);
    g.TBegin = 2;  // below 4: 4
    EXPECT_EQ(AlbumCellRect(g, 3, 1).left, 4);
    g.TBegin = 5;
    g.TopBegin = 20;
    EXPECT_EQ(AlbumCellRect(g, 3, 1).top, 5);
    g.PrintPreview = true;  // print preview takes its own top origin
    EXPECT_EQ(AlbumCellRect(g, 3, 1).top, 20);
    EXPECT_EQ(AlbumCellRect(g, 3, 1).left, 5);
}

TEST(VAlbumLayout, ThumbSizeIsLimited) {
    EXPECT_EQ(ClampThumbSize(4), 8);
    EXPECT_EQ(ClampThumbSize(1000), 512);
    EXPECT_EQ(ClampThumbSize(72), 72);
}

TEST(VAlbumLayout, ScrollBarForAList) {
    struct Case {
        int count;
        long wanted;
        bool enabled;
        long value, max;
    } cases[] = {
        {12, 2, true, 2, 2},  // 4 rows needed, 2 shown
        {12, 5, true, 2, 2},  // lowered to the last first row
        {7, 1, true, 1, 1},   // 3 rows needed
        {6, 3, false, 0, 0},  // all fit: disabled, back to 0
        {0, 0, false, 0, 0},  // empty
    };
    for (const Case& c : cases) {
        const AlbumScrollPlan p = PlanAlbumScroll(c.count, 3, 2, c.wanted);
        EXPECT_EQ(p.enabled, c.enabled) << c.count;
        EXPECT_EQ(p.value, c.value) << c.count;
        if (p.enabled) {
            EXPECT_EQ(p.max, c.max) << c.count;
            EXPECT_EQ(p.largeChange, 2);
        }
    }
}

TEST(VAlbumLayout, RegridKeepsTheFirstImageAboutWhereItWas) {
    EXPECT_EQ(RowAfterRegrid(2, 3, 4), 1);  // Int(2 * 3 / 4)
    EXPECT_EQ(RowAfterRegrid(3, 4, 3), 4);
    EXPECT_EQ(RowAfterRegrid(0, 3, 5), 0);
}

TEST(VAlbumLayout, RowsThatShowAnImage) {
    // 4 x 3, first visible image 13 at row 3: focus 30 needs two more rows.
    EXPECT_EQ(AlbumShowFocusValue(30, 13, 3, 4, 3), 5);
    EXPECT_EQ(AlbumShowFocusValue(24, 13, 3, 4, 3), 3);  // on the page
    EXPECT_EQ(AlbumShowFocusValue(25, 13, 3, 4, 3), 4);
    EXPECT_EQ(AlbumShowFocusValue(12, 13, 3, 4, 3), 2);
    EXPECT_EQ(AlbumShowFocusValue(1, 13, 3, 4, 3), 0);
    EXPECT_EQ(AlbumScrollRowFor(20, 13, 3, 4, 3), -1);
    EXPECT_EQ(AlbumScrollRowFor(9, 13, 3, 4, 3), 2);
    EXPECT_EQ(AlbumScrollRowFor(8, 13, 3, 4, 3), 1);
}

TEST(VAlbumLayout, FittedGridCentresTheCells) {
    const AlbumFittedGrid f = FitAlbumGrid(300, 200, 17, 8, 2, 3);
    EXPECT_EQ(f.tw, (300 - 10 - 17) / 3 - 8);
    EXPECT_EQ(f.th, (200 - 10) / 2 - 8);
    EXPECT_EQ(f.tBegin, std::max(5, (300 - (8 + f.tw) * 3) / 2));
    EXPECT_EQ(f.topBegin, std::max(5, (200 - (8 + f.th) * 2) / 2));
}

}  // namespace
