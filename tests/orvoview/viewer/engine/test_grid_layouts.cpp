// Cell layouts: neighbour bits, the page a new layout shows, the active
// cell afterwards, the move of the active image into a single cell, tiles
// and the focus frame, and layouts the tables cannot hold.
#include "orvoview/viewer/engine/ViewerTopText.h"
#include "test_grid_fixture.h"

namespace {

using namespace grid_test;

TEST(GridNeighbourBits, SidesThatBorderAnotherCell) {
    struct Case {
        int32_t column, row, x, y, bits;
    };
    const Case cases[] = {
        {1, 1, 1, 1, 0},                                            // a single cell
        {1, 1, 1, 3, 8},     {1, 2, 1, 3, 10},    {1, 3, 1, 3, 2},  // one column, three rows
        {2, 2, 3, 3, 15},                                           // the centre of 3x3
        {3, 1, 3, 3, 1 | 8}, {1, 4, 4, 4, 2 | 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ViewerGrid::NeighbourBits(c.column, c.row, c.x, c.y), c.bits) << c.column << "," << c.row;
}

TEST_F(GridWindow, TheGridWritesNeighbourBitsOfEveryCell) {
    Open(10, 1, 1, 1);
    EXPECT_EQ(Grid().CellEdges(1), 0);
    Grid().RefreshXY(1, 3);
    EXPECT_EQ((std::vector<int32_t>{Grid().CellEdges(1), Grid().CellEdges(2), Grid().CellEdges(3)}),
              (std::vector<int32_t>{8, 10, 2}));
    Grid().RefreshXY(3, 3);
    EXPECT_EQ(Grid().CellEdges(5), 15);
}

// Part of the page and the active cell after a change of layout.
TEST_F(GridWindow, RelayoutChoosesThePageAndTheActiveCell) {
    struct Case {
        const char* name;
        int32_t count, start, x0, y0;
        std::function<void(GridWindow&)> before;
        int32_t x, y;
        std::vector<String> tags;
        int32_t active;
    };
    const std::vector<Case> cases = {
        {"1x1 on 25 of 30, then 3x3: the last full page", 30, 25, 1, 1, nullptr, 3, 3,
         T({u"22", u"23", u"24", u"25", u"26", u"27", u"28", u"29", u"30"}), 4},
        {"2x2 with cell 3 on 19 of 20, then 3x3", 20, 17, 2, 2, [](GridWindow& w) { w.view->mActiveCell = 3; }, 3, 3,
         T({u"12", u"13", u"14", u"15", u"16", u"17", u"18", u"19", u"20"}), 8},
        {"3x3 with cell 5 active, then 2x2", 20, 1, 3, 3, [](GridWindow& w) { w.view->mActiveCell = 5; }, 2, 2,
         T({u"5", u"6", u"7", u"8"}), 1},
        {"the same layout again starts at the active image", 10, 1, 2, 2,
         [](GridWindow& w) { w.view->mActiveCell = 3; }, 2, 2, T({u"3", u"4", u"5", u"6"}), 1},
        {"3 images in 2x2", 3, 1, 1, 1, nullptr, 2, 2, T({u"1", u"2", u"3", u""}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.count, c.start, c.x0, c.y0);
        if (c.before) c.before(*this);
        Grid().RefreshXY(c.x, c.y);
        EXPECT_EQ(Tags(), c.tags);
        EXPECT_EQ(view->ActiveCell(), c.active);
        EXPECT_TRUE(Cell(c.active).selectionVisible);
        for (size_t i = 0; i < c.tags.size(); ++i) {
            EXPECT_EQ(Cell(int32_t(i) + 1).IsImage(), !c.tags[i].empty()) << "cell " << i + 1;
            EXPECT_TRUE(Cell(int32_t(i) + 1).Visible()) << "cell " << i + 1;
        }
        for (int32_t i = int32_t(c.tags.size()) + 1; view->Cell(i); ++i) {
            EXPECT_FALSE(Cell(i).Visible()) << "dropped cell " << i;
            EXPECT_FALSE(Cell(i).IsImage()) << "dropped cell " << i;
            EXPECT_EQ(Cell(i).Tag(), u"");
        }
        EXPECT_TRUE(view->mLayoutChanged);
        Close();
    }
}

TEST_F(GridWindow, ToOneCellTheActiveImageMovesWithItsWindowRegionObjectsAndLoan) {
    Open(10, 1, 2, 2);
    Grid().ShowImagePage(false, 4);  // cells show 4 to 7
    ASSERT_EQ(Tags(), T({u"4", u"5", u"6", u"7"}));
    view->mActiveCell = 4;
    FakeCell& c4 = Cell(4);
    c4.SetWindowWidthCenter(1234, 56);
    c4.roi = {1, 2, 30, 40};
    view->Images().Item(7)->Overlay = std::vector<uint8_t>{9, 8, 7};
    const auto bitmap = c4.BitmapHandle();

    Grid().RefreshXY(1, 1);

    FakeCell& c1 = Cell(1);
    EXPECT_EQ(c1.Tag(), u"7");
    EXPECT_EQ(c1.BitmapHandle(), bitmap);
    EXPECT_EQ(view->Cache().LoanOf(c1), 7);  // cell 4 gave the loan back, cell 1 borrows it
    EXPECT_EQ(view->Cache().LoanOf(c4), 0);
    EXPECT_EQ(c1.ww, 1234);
    EXPECT_EQ(c1.wc, 56);
    EXPECT_EQ(c1.roi.Right, 30);
    EXPECT_EQ(c1.roi.Bottom, 40);
    EXPECT_EQ(c1.objects, (std::vector<uint8_t>{9, 8, 7}));
    EXPECT_EQ(view->mCinePos, 7);
    EXPECT_EQ(view->ActiveCell(), 1);
    for (int i = 2; i <= 4; ++i) {
        EXPECT_FALSE(Cell(i).Visible());
        EXPECT_FALSE(Cell(i).IsImage());
    }
    // Going to 1x1 while cell 1 is active keeps its image.
    Grid().RefreshXY(2, 2);
    Grid().RefreshXY(1, 1);
    EXPECT_EQ(Cell(1).Tag(), u"7");
    EXPECT_TRUE(Cell(1).IsImage());
}

TEST_F(GridWindow, NewCellsCopyTheFirstCellAndKeepTheirSettingsWhenHidden) {
    Open(20, 1, 1, 1);
    FakeCell& c1 = Cell(1);
    c1.SetZoom(2.5f);
    c1.fontSize = 11.5;
    c1.labeler = u"L1|L2";
    c1.topFore = 0x00FFFF;
    c1.topBack = 0x101010;
    Grid().RefreshXY(2, 2);
    ASSERT_EQ(cells.size(), 4u);
    for (int i = 2; i <= 4; ++i) {
        EXPECT_EQ(Cell(i).labeler, u"L1|L2");
        EXPECT_EQ(Cell(i).topFore, 0x00FFFF);
        EXPECT_EQ(Cell(i).topBack, 0x101010);
        EXPECT_EQ(Cell(i).wand, 60);  // the measurement settings' wand precision
    }
    Cell(3).topFore = 0x0000FF;
    Grid().RefreshXY(1, 1);
    Grid().RefreshXY(2, 2);
    EXPECT_EQ(cells.size(), 4u);  // reused, not created again
    EXPECT_EQ(Cell(3).topFore, 0x0000FF);
}

TEST_F(GridWindow, PresetButtonsFollowTheLayout) {
    Open(20, 1, 1, 1);
    Grid().RefreshXY(2, 3);
    EXPECT_TRUE(toolbar.down[51]);
    Grid().RefreshXY(4, 3);  // not a preset: all six released
    for (int b : {0, 1, 2, 3, 51, 4}) EXPECT_FALSE(toolbar.down[b]) << b;
}

TEST_F(GridWindow, LayoutsTheTablesCannotHoldAreRefusedAndChangeNothing) {
    Open(10, 1, 2, 2);
    const auto tags = Tags();
    const size_t loaded = cells.size();
    for (auto [x, y] : {std::pair{0, 1}, {1, 0}, {-2, 3}, {11, 11}, {101, 1}, {50, 3}}) {
        SCOPED_TRACE(std::to_string(x) + "x" + std::to_string(y));
        EXPECT_THROW(Grid().RefreshXY(x, y), orvo::forms::RuntimeError);
        EXPECT_EQ(view->mViewNumX, 2);
        EXPECT_EQ(view->mViewNumY, 2);
        EXPECT_EQ(Tags(), tags);
        EXPECT_EQ(cells.size(), loaded);
        EXPECT_FALSE(view->mLayoutChanged);
    }
    // 100 cells are the most the tables hold.
    Grid().RefreshXY(10, 10);
    EXPECT_EQ(cells.size(), 100u);
    EXPECT_EQ(Grid().CellEdges(100), 1 | 2);
    EXPECT_EQ(Grid().CellEdges(45), 15);
    EXPECT_EQ(Cell(10).Tag(), u"10");
    EXPECT_EQ(Cell(11).Tag(), u"");
}

TEST_F(GridWindow, EveryPerCellTableHoldsTheLargestLayout) {
    Open(100, 1, 10, 10);
    ASSERT_EQ(cells.size(), 100u);
    // Overlay text: each cell takes the layout's font once, cell 100 as cell 1.
    view->cTopText.Add(u"Image.ImageNumber", 0, 1, u"Im", true);
    view->cTopText.rsFontName = u"Arial";
    view->cTopText.ID = 4;
    view->mShowTopText = true;
    for (int round = 0; round < 2; ++round)
        for (int32_t c = 1; c <= 100; ++c) view->TopText().ShowCellTopText(c);
    for (int32_t c : {1, 11, 99, 100}) {
        SCOPED_TRACE("cell " + std::to_string(c));
        EXPECT_EQ(Cell(c).topFontSets, 1);
        EXPECT_FALSE(Cell(c).topTexts.empty());
    }
    // Neighbour bits and rectangles of the last row and column.
    EXPECT_EQ(Grid().CellEdges(91), 2 | 4);
    EXPECT_GT(Grid().CellRect(100).Width, 0);
    EXPECT_GT(Grid().CellRect(100).Left, Grid().CellRect(99).Left);
    // A smaller layout and back: the tables keep serving every cell.
    Grid().RefreshXY(3, 3);
    Grid().RefreshXY(10, 10);
    EXPECT_EQ(Grid().CellEdges(100), 1 | 2);
    EXPECT_GT(Grid().CellRect(100).Width, 0);
}

TEST_F(GridWindow, ArrangeCellsTilesTheClientAreaAndFramesTheActiveCell) {
    Open(20, 1, 1, 1);
    form.width = 1000, form.height = 700;
    column.rect.Width = 176;
    tools.rect.Height = 24;  // docked at the top (position 2), shown
    struct Case {
        int32_t x, y, cell;
        PixelRect rect;
    };
    // cellW = Int((1000 - 176 - 2) / x), cellH = Int((700 - 2 - 24) / y); 2-pixel gaps left and top.
    const Case cases[] = {
        {2, 2, 1, {2, 26, 409, 335}},     {2, 2, 4, {413, 363, 409, 335}}, {3, 4, 1, {2, 26, 272, 166}},
        {3, 4, 12, {550, 530, 272, 166}}, {3, 4, 5, {276, 194, 272, 166}},
    };
    for (const Case& c : cases) {
        Grid().RefreshXY(c.x, c.y);
        EXPECT_EQ(Grid().CellRect(c.cell), c.rect) << c.x << "x" << c.y << " cell " << c.cell;
    }
    // The frame around the active cell 1 of 3x4.
    const PixelRect r = Grid().CellRect(1);
    const int32_t L = r.Left, T = r.Top, W = r.Width, H = r.Height;
    EXPECT_EQ(lines[0].ends, (std::array<int32_t, 4>{L - 2, T - 1, L + W + 1, T - 1}));
    EXPECT_EQ(lines[1].ends, (std::array<int32_t, 4>{L - 1, T + H + 1, L + W + 1, T + H + 1}));
    EXPECT_EQ(lines[2].ends, (std::array<int32_t, 4>{L - 1, T - 2, L - 1, T + H + 1}));
    EXPECT_EQ(lines[3].ends, (std::array<int32_t, 4>{L + W + 1, T - 1, L + W + 1, T + H + 1}));
    Grid().SetFocusFrame(12);
    EXPECT_EQ(lines[0].ends[0], 548);
    EXPECT_EQ(lines[0].ends[1], 529);
}

TEST_F(GridWindow, TheWindowOpensOnThePageOfTheStartImage) {
    Open(30, 7, 2, 2);
    EXPECT_EQ(Tags(), T({u"5", u"6", u"7", u"8"}));
    EXPECT_EQ(view->ActiveCell(), 3);
    EXPECT_FALSE(view->mLayoutChanged);
    EXPECT_TRUE(move.enabled[0]);
    EXPECT_TRUE(move.enabled[1]);
    EXPECT_EQ(album.shown, (std::vector<int32_t>{5, 6, 7, 8}));
}

}  // namespace

namespace {

using namespace grid_test;

// Four slices in series 1 and a movie in series 2, the slices on a 2 x 2 view.
void ShowSlicesAndAMovie(GridWindow& w) {
    std::vector<ImageSpec> specs;
    for (int32_t i = 1; i <= 4; ++i) {
        w.files.push_back(u"/img" + orvo::forms::CStr(long(i)));
        w.decoder.files[w.files.back()] = {64, 64, 16, u""};
        specs.push_back({i, 1, 1, kFtDicom, false, 400, 40, 1, w.files.back().c_str()});
    }
    specs.push_back({5, 2, 50, orvoview::kFtAvi, false, 0, 0, 1, u"/movie.avi"});
    Fill(w.examImages, specs);
    w.store.Put(u"NumViewsX", 2.0);
    w.store.Put(u"NumViewsY", 2.0);
    w.view = std::make_unique<TestView>(w.Parts());
    w.view->ShowMe(w.examImages, 1, false, u"", u"", u"", 0, -2, nullptr, false, 0, u"", 0, w.exam, false);
}

TEST_F(GridWindow, ASwitchToAVideoSeriesLeavesOneCell) {
    ShowSlicesAndAMovie(*this);
    ASSERT_EQ(Tags(), T({u"1", u"2", u"3", u"4"}));
    view->ShowSeries(2, 0);
    EXPECT_TRUE(view->Video());
    EXPECT_EQ(view->mViewNumX * view->mViewNumY, 1);
    for (int i = 2; i <= 4; ++i) {
        EXPECT_FALSE(Cell(i).Visible()) << i;
        EXPECT_FALSE(Cell(i).IsImage()) << i;
    }
    EXPECT_EQ(zoom.items, T({u"50%", u"100%", u"200%", u"Fit "}));
}

// The exam window empties its list as it closes and fills it again for the
// next exam; a viewer left open switches series in the exam it opened on.
TEST_F(GridWindow, ASeriesSwitchKeepsToTheExamTheWindowOpenedOn) {
    ShowSlicesAndAMovie(*this);
    ASSERT_EQ(Tags(), T({u"1", u"2", u"3", u"4"}));
    std::vector<ImageSpec> next;
    files.push_back(u"/other");
    decoder.files[files.back()] = {64, 64, 16, u""};
    next.push_back({21, 2, 1, kFtDicom, false, 400, 40, 1, files.back().c_str()});

    examImages.Clear();      // the exam window closes
    Fill(examImages, next);  // and opens another exam
    view->ShowSeries(2, 0);
    EXPECT_TRUE(view->Video()) << "the movie of the first exam, not the other exam's series 2";
    examImages.Clear();
    view->ShowSeries(1, 0);
    EXPECT_FALSE(view->Video());
    EXPECT_EQ(Cell(1).Tag(), u"1");
}

}  // namespace

namespace {

using namespace grid_test;

// A scratch control that refuses its first attach, as the imaging control
// refuses a handle that is no longer a bitmap; what it refused stays as it was.
struct RefusingScratch : FakeCell {
    using Handle = orvoview::viewer::Handle;
    RefusingScratch(FakeHandles& h, std::pair<Handle, Handle>& refused) : FakeCell(h), refused_(refused) {}
    void AttachImage(Handle h, const orvoview::viewer::BitInfo& bi, bool n, Handle a) override {
        if (!refused_.first) {
            refused_ = {h, a};
            orvo::forms::Raise(380, u"VImage", u"Invalid image data");
        }
        FakeCell::AttachImage(h, bi, n, a);
    }
    std::pair<Handle, Handle>& refused_;
};

// A cache entry the scratch control refuses stops neither the close nor the
// freeing of what the decoder holds; the failure is still reported.
TEST_F(GridWindow, ClosingGoesOnPastABitmapTheScratchRefuses) {
    std::pair<orvoview::viewer::Handle, orvoview::viewer::Handle> refused{0, 0};
    makeScratch = [&] { return std::make_unique<RefusingScratch>(handles, refused); };
    Open(4, 1, 2, 2);
    decoder.View().AttachImage(handles.Create(FakeHandles::kBitmap, 8, 8, 16), {}, false, 0);
    EXPECT_THROW(view->StopAndClearView(), orvo::forms::RuntimeError);
    EXPECT_FALSE(decoder.View().IsImage());
    ASSERT_NE(refused.first, 0);
    handles.Delete(refused.first);  // left as the cache leaves a refused entry
    if (refused.second) handles.Delete(refused.second);
}

}  // namespace
