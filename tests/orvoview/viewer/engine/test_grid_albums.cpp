// The window's first layout in pixels and its albums: the series album's
// screen-height table, the image album's thumbnail size, the shown marks,
// and presses on the albums.
#include "platform/forms/Screen.h"
#include "test_grid_fixture.h"

namespace {

using namespace grid_test;

TEST(GridSeriesAlbum, RowsAndColumnsFollowTheScreenHeight) {
    struct Case {
        int32_t height;
        float tpp;
        int32_t series, rows, columns;
    };
    const Case cases[] = {
        {600, 15, 2, 1, 2},   {600, 15, 3, 1, 3},  {768, 15, 2, 1, 2},   {768, 15, 4, 2, 2},   {768, 15, 5, 2, 3},
        {1024, 15, 7, 4, 2},  {1024, 15, 9, 3, 3}, {1024, 15, 10, 4, 3}, {1024, 12, 5, 3, 2},  {1024, 12, 7, 3, 3},
        {1080, 15, 8, 4, 2},  {1080, 15, 9, 5, 2}, {1080, 15, 10, 5, 2}, {1080, 15, 11, 4, 3}, {1080, 15, 12, 4, 3},
        {1080, 15, 13, 5, 3}, {1080, 15, 1, 1, 2}, {1080, 15, 3, 2, 2},  // half of an odd count rounds up
    };
    for (const Case& c : cases) {
        int32_t rows = 0, columns = 0;
        ViewerGrid::SeriesAlbumShape(c.height, c.tpp, c.series, rows, columns);
        EXPECT_EQ(std::pair(rows, columns), std::pair(c.rows, c.columns))
            << c.height << " px, " << c.tpp << " twips, " << c.series << " series";
    }
}

TEST_F(GridWindow, TheImageAlbumSizesItsThumbnails) {
    Open(1, 1, 1, 1);
    struct Case {
        const char* name;
        int32_t count, height, maxColumns;
        int32_t tw, th, gap;
    };
    // Album 176 wide, scroll bar 16, TBegin 5, gap 6 (no series album):
    // 2 columns: tw = Int((176 - 16 - 10 + 6) / 2) - 6 = 72; 3 columns: 46.
    const Case cases[] = {
        {"an empty list gets 2 columns", 0, 300, 3, 72, 0, 6},
        // 2 columns of 72x54 leave exactly 3 rows in 200 pixels: rows grow to fill it.
        {"6 images in 3 rows", 6, 200, 3, 72, 60, 6},
        {"a long list: 3 columns", 40, 300, 3, 46, 0, 6},
        {"at most 2 columns", 40, 300, 2, 72, 0, 6},
        {"1 column asked: still 2", 40, 300, 1, 72, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        album.rect = {0, 0, 176, c.height};
        view->View().AS_MaxImagesHoriz = int16_t(c.maxColumns);
        Grid().LayoutImageAlbum(c.count);
        EXPECT_EQ(album.tWidth, c.tw);
        if (c.th) {
            EXPECT_EQ(album.tHeight, c.th);
        }
        EXPECT_EQ(album.tDistance, c.gap);
        EXPECT_EQ(album.appearance, 0);
        EXPECT_FALSE(album.noBrackets);
    }
}

TEST_F(GridWindow, TheSeriesAlbumHeightHoldsItsRows) {
    Open(10, 1, 2, 2, [](int32_t i) { return i; });
    controls.screenHeightPixels = 768;
    controls.screenTwipsPerPixelY = 15;
    seriesAlbum.rect = {0, 0, 174, 100};
    Grid().LayoutSeriesAlbum(5, 174);
    // 2 rows of 3: tw = R((174 - 16 - 10 + 2) / 3) - 5 = 45, th = R(45 * 54 / 72) = 34.
    EXPECT_EQ(seriesAlbum.tWidth, 45);
    EXPECT_EQ(seriesAlbum.tHeight, 34);
    EXPECT_EQ(seriesAlbum.tDistance, 5);
    EXPECT_EQ(seriesAlbum.rect.Height, 2 * (5 + 34) - 5 + 10);
}

TEST_F(GridWindow, TheFirstResizePlacesTheColumnOnce) {
    form.width = 1280, form.height = 1000;
    Open(12, 1, 2, 2);
    // Side panel 182 x 307 at the bottom right; the column above it overlaps it by a pixel.
    EXPECT_EQ(sidePanel.rect, (PixelRect{1280 - 182, 1000 - 307, 182, 307}));
    EXPECT_EQ(column.rect, (PixelRect{1280 - 182, 0, 182, 1000 - 307 + 1}));
    // No series album, no localizer: the album reaches the side panel.
    EXPECT_EQ(album.rect, (PixelRect{1280 - 182 + 1, 1, 180, 1000 - 307 - 1}));
    EXPECT_EQ(album.images, &view->Images());
    EXPECT_EQ(tools.rect.Top, 1000 - 24);
    // Later resizes change nothing.
    form.height = 500;
    Grid().Form_Resize();
    EXPECT_EQ(sidePanel.rect.Top, 1000 - 307);
}

TEST_F(GridWindow, AShortWindowKeepsThirtyPixelsOfAlbum) {
    form.width = 800, form.height = 320;
    Open(3, 1, 1, 1);
    EXPECT_EQ(album.rect.Height, 30);
    EXPECT_EQ(column.rect.Height, 320 - 307 + 1);
}

TEST_F(GridWindow, TheAlbumMarksTheImagesTheCellsShow) {
    Open(3, 1, 2, 2);
    EXPECT_EQ(album.shown, (std::vector<int32_t>{1, 2, 3}));
    Grid().ShowImagePage(false, 3);
    EXPECT_EQ(album.shown, (std::vector<int32_t>{3}));
}

TEST_F(GridWindow, ASeriesAlbumPressSwitchesOrFillsOneSeriesPerCell) {
    store.Put(u"AS_ImagesCountLarge", 2.0);
    Open(8, 1, 2, 2, [](int32_t i) { return (i + 1) / 2; });
    ASSERT_NE(view->SeriesImages(), nullptr);
    ASSERT_EQ(view->SeriesImages()->Count(), 4);
    seriesAlbum.focus = 0;
    Grid().VAlbum2_MouseDown(2, 1, 0);  // no thumbnail focused: nothing
    EXPECT_EQ(Tags(), T({u"1", u"2", u"3", u"4"}));
    seriesAlbum.focus = 3;
    toolbar.down[40] = true;
    Grid().VAlbum2_MouseDown(3, 2, 0);  // right button with the stack tool: series 3 on, one per cell
    EXPECT_EQ(Tags(), T({u"5", u"7", u"", u""}));
}

}  // namespace

namespace {

using namespace grid_test;

TEST_F(GridWindow, TheColumnTakesItsDesignSizeThroughTheScreen) {
    struct Case {
        int dpi;
        PixelRect panel;
        int32_t toolsHeight;
    };
    // 2736 x 4608 twips; tools 360 twips high: 15 twips a pixel at 96 dpi, 12 at 120.
    const Case cases[] = {{96, {0, 0, 182, 307}, 24}, {120, {0, 0, 228, 384}, 30}};
    for (const Case& c : cases) {
        orvo::forms::Screen().SetLogicalDpiForTesting(c.dpi);
        panelAtLoad = {};
        toolsAtLoad = {};
        form.width = 1280, form.height = 1000;
        Open(3, 1, 1, 1);
        EXPECT_EQ(sidePanel.rect.Width, c.panel.Width) << c.dpi;
        EXPECT_EQ(sidePanel.rect.Height, c.panel.Height) << c.dpi;
        EXPECT_EQ(sidePanel.rect.Left, 1280 - c.panel.Width);
        EXPECT_EQ(tools.rect.Top, 1000 - c.toolsHeight) << c.dpi;
        Close();
    }
    orvo::forms::Screen().SetLogicalDpiForTesting(0);
}

TEST_F(GridWindow, AThumbnailPressDuringMultiFrameCineStopsAndRestartsIt) {
    Open(3, 1, 1, 1);
    toolbar.cine = &timer;
    view->mMultiFrame = true;  // the album lists the frames of one image
    timer.enabled = true;
    const int32_t refreshes = album.refreshes;
    Grid().VAlbum1_MouseDown(2, 1, 0);
    EXPECT_EQ(toolbar.presses[39], 2);  // stopped, then started again
    EXPECT_TRUE(timer.enabled);
    EXPECT_EQ(album.refreshes, refreshes + 1);
    EXPECT_EQ(Cell(1).Tag(), u"2");
    // Stopped: it only shows the image.
    timer.enabled = false;
    Grid().VAlbum1_MouseDown(3, 1, 0);
    EXPECT_EQ(toolbar.presses[39], 2);
    EXPECT_FALSE(timer.enabled);
    EXPECT_EQ(Cell(1).Tag(), u"3");
    view->mMultiFrame = false;
}

TEST_F(GridWindow, InVideoModeTheZoomListSetsThePlayersDisplaySize) {
    Open(2, 1, 1, 1);
    view->mVideo = true;
    Grid().FillZoomList();
    EXPECT_EQ(zoom.items, T({u"50%", u"100%", u"200%", u"Fit "}));
    const float cellZoom = Cell(1).zoom;
    for (auto [index, size] : {std::pair{0, 1}, {1, 0}, {2, 2}, {3, 4}, {7, 0}}) {
        zoom.SetListIndex(index);
        EXPECT_EQ(player.displaySize, size) << index;
        EXPECT_EQ(view->mZoomIndex, index);
    }
    EXPECT_EQ(Cell(1).zoom, cellZoom);  // the cells are not touched
    Grid().ActionToAll(orvoview::viewer::vaZoomCaption, 0, 0, 0, 1.25, 0, 0);
    EXPECT_EQ(zoom.items.size(), 4u);  // no caption in video mode
    view->mVideo = false;
}

}  // namespace
