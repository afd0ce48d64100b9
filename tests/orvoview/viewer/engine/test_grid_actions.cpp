// View actions across cells: which cells each action reaches under the
// sharing option and while loading, filters once per image, the zoom
// caption, the zoom list, and flags that a failing cell must not leave set.
#include <set>

#include "test_grid_fixture.h"

namespace {

using namespace grid_test;
using namespace orvoview::viewer;

constexpr int32_t kAll = 0, kSelected = 1, kSeries = 2;

// Cells 1 and 2 show 16-bit images of series 1, cell 3 an 8-bit image of series 2, cell 4 nothing.
struct Actions : GridWindow {
    void SetUp() override {
        bitsOf = [](int32_t i) { return i == 3 ? 8 : 16; };
        Open(3, 1, 2, 2, [](int32_t i) { return i <= 2 ? 1 : 2; });
        ASSERT_EQ(Tags(), T({u"1", u"2", u"3", u""}));
    }
    void Reset() {
        for (int i = 1; i <= 4; ++i) {
            FakeCell& c = Cell(i);
            c.zoom = 1, c.stretch = false, c.panX = c.panY = 0, c.ww = 0, c.lutType = 0, c.tool = 0;
        }
    }
};

TEST_F(Actions, EachActionReachesTheCellsOfItsScope) {
    struct Case {
        const char* name;
        int32_t action, option;
        bool loading;
        std::set<int32_t> changed;
    };
    const Case cases[] = {
        {"zoom, selected", vaZoom, kSelected, false, {2}},
        {"zoom, series", vaZoom, kSeries, false, {1, 2}},
        {"zoom, all", vaZoom, kAll, false, {1, 2, 3}},
        {"zoom, loading", vaZoom, kSelected, true, {1, 2, 3}},
        {"stretch, selected", vaStretch, kSelected, false, {2}},
        {"stretch, series", vaStretch, kSeries, false, {1, 2}},
        {"stretch, loading", vaStretch, kSelected, true, {1, 2, 3}},
        {"pan, selected: the source has panned already", vaPan, kSelected, false, {}},
        {"pan, series", vaPan, kSeries, false, {1}},
        {"pan, all", vaPan, kAll, false, {1, 3}},
        {"window, selected", vaWidthCenter, kSelected, false, {2}},
        {"window, series", vaWidthCenter, kSeries, false, {1, 2}},
        {"window, all: 16-bit cells only", vaWidthCenter, kAll, false, {1, 2}},
        {"window, all while loading: the source alone", vaWidthCenter, kAll, true, {2}},
        {"lut, all: 16-bit cells only", vaLut, kAll, false, {1, 2}},
        {"lut, series", vaLut, kSeries, false, {1, 2}},
        {"lut, loading", vaLut, kAll, true, {2}},
        {"tool, selected: every cell", vaTool, kSelected, false, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        option.selected = c.option;
        view->mLoading = c.loading;
        Grid().ActionToAll(c.action, 2, 5, 60, c.action == vaZoom ? 2.0 : 16, 1, 3.5f);
        view->mLoading = false;
        std::set<int32_t> changed;
        for (int i = 1; i <= 4; ++i) {
            const FakeCell& cell = Cell(i);
            const bool hit = c.action == vaZoom          ? cell.zoom == 2.0f
                             : c.action == vaStretch     ? cell.stretch
                             : c.action == vaPan         ? cell.panX == 5
                             : c.action == vaWidthCenter ? cell.ww == 5
                             : c.action == vaLut         ? cell.lutType == 5 && cell.lutParameter == 3.5f
                                                         : cell.tool != 0;
            if (hit) changed.insert(i);
        }
        EXPECT_EQ(changed, c.changed);
        EXPECT_FALSE(view->mZoomByCode);
    }
    // The tool of an empty cell is none.
    EXPECT_EQ(Cell(4).tool, plkToolNone);
    EXPECT_EQ(Cell(1).tool, 5);
}

// Records the series windows the actions store, in place of storing them.
struct SeriesWindows : TestView {
    using TestView::TestView;
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> stored;
    void StoreSeriesWidthCenter(int32_t s, int32_t ww, int32_t wc, int32_t bits, bool) override {
        stored.push_back({s, ww, wc, bits});
    }
};
struct ActionsStoring : Actions {
    void SetUp() override {
        OpenOn<SeriesWindows>();
        Actions::SetUp();
    }
};

TEST_F(ActionsStoring, WindowAndLutAreStoredPerSeriesWhateverTheScope) {
    const auto& stored = ViewAs<SeriesWindows>().stored;
    option.selected = kSelected;
    Grid().ActionToAll(vaWidthCenter, 0, 400, 40, 8, 2, 0);  // no source: the bit count comes with the action
    EXPECT_EQ(stored, (std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>>{{2, 400, 40, 8}}));
    option.selected = kAll;
    Grid().ActionToAll(vaWidthCenter, 0, 300, 30, 8, 2, 0);
    EXPECT_EQ(Cell(3).ww, 300);  // the 8-bit cell follows an 8-bit window
    EXPECT_NE(Cell(1).ww, 300);
}

// Records the cells whose processed image would go back into the cache.
struct CachedCells : TestView {
    using TestView::TestView;
    std::vector<int32_t> cached;
    void StoreCellImageInCache(int32_t cell, bool) override { cached.push_back(cell); }
};

TEST_F(GridWindow, AFilterIsAppliedOncePerImageAndNotBelowEightBits) {
    bitsOf = [](int32_t i) { return i == 3 ? 4 : i == 4 ? 8 : 16; };
    OpenOn<CachedCells>();
    Open(4, 1, 2, 2);
    view->RefreshImage(1, 2);  // cells: image 1, image 1, image 3 (4 bits), image 4 (8 bits)
    std::vector<int32_t>& cached = ViewAs<CachedCells>().cached;
    option.selected = kAll;
    Grid().ActionToAll(vaFilter, 1, 7, 0, 0, 0, 0);
    EXPECT_EQ(cached, (std::vector<int32_t>{1, 4}));
    EXPECT_EQ(Cell(1).filters, (std::vector<int32_t>{7}));
    EXPECT_TRUE(Cell(2).filters.empty());  // the same image: it comes from the cache
    EXPECT_TRUE(Cell(3).filters.empty());  // fewer than 8 bits
    EXPECT_EQ(Cell(4).filters, (std::vector<int32_t>{7}));
    // The unsharp mask goes through the sharpen filter with the amount.
    Grid().ActionToAll(vaFilter, 4, 16, 3, 0, 0, 0);
    EXPECT_EQ(Cell(4).filters.back(), 16);
    EXPECT_EQ(Cell(4).sharpenAmount, 3);
    EXPECT_EQ(Cell(4).sharpness, 0);
    // A source below 8 bits is not filtered; Selected reaches nothing else.
    option.selected = kSelected;
    cached.clear();
    Grid().ActionToAll(vaFilter, 3, 7, 0, 0, 0, 0);
    EXPECT_TRUE(cached.empty());
    Grid().ActionToAll(vaFilter, 1, 7, 0, 0, 0, 0);
    EXPECT_EQ(cached, (std::vector<int32_t>{1}));
}

TEST_F(Actions, TheZoomCaptionSelectsOrAddsItsEntry) {
    ASSERT_EQ(zoom.items.size(), 8u);
    EXPECT_EQ(zoom.items[7], u"Fit ");
    struct Step {
        double value;
        int32_t index;
        size_t count;
        const char16_t* added;
    };
    const Step steps[] = {
        {1.25, 8, 9, u"125%"}, {0, 7, 8, nullptr}, {1.5, 4, 8, nullptr}, {1.37, 8, 9, u"137%"}, {0.005, 8, 9, u"0%"},
    };
    Cell(1).zoom = 3;
    for (const Step& s : steps) {
        Grid().ActionToAll(vaZoomCaption, 0, 0, 0, s.value, 0, 0);
        EXPECT_EQ(zoom.index, s.index) << s.value;
        EXPECT_EQ(zoom.items.size(), s.count) << s.value;
        if (s.added) {
            EXPECT_EQ(zoom.items[8], s.added);
        }
        EXPECT_FALSE(view->mZoomQuiet);
        EXPECT_EQ(Cell(1).zoom, 3);  // the click the list raises does nothing meanwhile
    }
    // Choosing the added entry zooms to it; Selected keeps it in the active cell.
    Grid().ActionToAll(vaZoomCaption, 0, 0, 0, 1.37, 0, 0);
    option.selected = kSelected;
    zoom.SetListIndex(8);
    EXPECT_FLOAT_EQ(Cell(1).zoom, 1.37f);
    EXPECT_FALSE(Cell(1).stretch);
    EXPECT_EQ(view->mZoomIndex, 8);
    EXPECT_TRUE(sent.empty() || sent.back().key != u"zoom");
}

TEST_F(Actions, TheZoomListBroadcastsUnlessSelected) {
    option.selected = kAll;
    Cell(1).panX = 11, Cell(1).panY = 12;
    sent.clear();
    zoom.SetListIndex(1);  // "50%"
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].key, u"zoom");
    EXPECT_EQ(sent[0].index, 1);
    EXPECT_EQ(sent[0].value, 11);
    EXPECT_EQ(sent[0].value2, 12);
    EXPECT_DOUBLE_EQ(sent[0].value3, 0.5);
    EXPECT_EQ(sent[1].key, u"showzoom");
    sent.clear();
    zoom.SetListIndex(7);  // fit
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].key, u"stretch");
    option.selected = kSelected;
    Cell(1).stretch = true;
    zoom.SetListIndex(5);  // "200%"
    EXPECT_FALSE(Cell(1).stretch);
    EXPECT_FLOAT_EQ(Cell(1).zoom, 2.0f);
    zoom.SetListIndex(7);
    EXPECT_TRUE(Cell(1).stretch);
    EXPECT_FALSE(view->mZoomByCode);
}

struct FailingPanCell : FakeCell {
    using FakeCell::FakeCell;
    void Pan(int32_t, int32_t) override { orvo::forms::Raise(5, u"VImage", u"Invalid procedure call"); }
};

TEST_F(GridWindow, AFailingCellLeavesTheZoomFlagsClear) {
    makeCell = [this] { return std::make_unique<FailingPanCell>(handles); };
    Open(4, 1, 2, 2);
    option.selected = kAll;
    EXPECT_THROW(Grid().ActionToAll(vaZoom, 1, 0, 0, 2, 1, 0), orvo::forms::RuntimeError);
    EXPECT_FALSE(view->mZoomByCode);
    EXPECT_FLOAT_EQ(Cell(1).zoom, 2.0f);  // cells already changed keep their state
    zoom.onClick = [] { orvo::forms::Raise(380); };
    EXPECT_THROW(Grid().ActionToAll(vaZoomCaption, 0, 0, 0, 1.25, 0, 0), orvo::forms::RuntimeError);
    EXPECT_FALSE(view->mZoomQuiet);
}

TEST_F(Actions, OverlayTextLabelerAndUnknownCodes) {
    Grid().ActionToAll(vaTopText, 0, 0, 0, 1, 0, 0);
    EXPECT_TRUE(view->mShowTopText);
    EXPECT_TRUE(toolbar.down[48]);
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(Cell(i).showTopText && Cell(i).caliper);
    Grid().ActionToAll(vaTopText, 0, 0, 0, 0, 0, 0);
    EXPECT_FALSE(toolbar.down[48]);
    EXPECT_FALSE(Cell(2).showTopText);

    Cell(1).labeler = u"A|B";
    Grid().ActionToAll(vaLabelerText, 0, 0, 0, 0, 0, 0);
    for (int i = 2; i <= 4; ++i) EXPECT_EQ(Cell(i).labeler, u"A|B");

    Reset();
    for (int32_t code : {0, 11, 27, 28, 30, -1}) Grid().ActionToAll(code, 1, 5, 5, 2, 1, 1);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(Cell(i).zoom, 1);
        EXPECT_EQ(Cell(i).tool, 0);
    }
}

TEST_F(Actions, ActionsOnEmptyCellsDoNothingToThem) {
    option.selected = kAll;
    Grid().ActionToAll(vaZoom, 4, 0, 0, 3, 1, 0);  // the source is the empty cell 4
    EXPECT_EQ(Cell(1).zoom, 3);
    Grid().ActionToAll(vaWidthCenter, 4, 100, 10, 16, 1, 0);
    EXPECT_EQ(Cell(4).ww, 0);
    EXPECT_EQ(Cell(1).ww, 100);
    Grid().ActionToAll(vaTransform, 4, 32, 0, 0, 1, 0);
    Grid().ActionToAll(vaFilter, 4, 7, 0, 0, 0, 0);
    EXPECT_TRUE(Cell(4).filters.empty());
}

}  // namespace

namespace {

using namespace grid_test;

// Through the window's own broadcast (nothing recorded in between): the keys come back as actions.
TEST_F(GridWindow, TheBroadcastBringsZoomAndPagesBackToTheWindow) {
    Open(10, 1, 2, 2);
    view->sent = nullptr;
    option.selected = 0;  // All
    Cell(1).panX = 3, Cell(1).panY = 4;
    zoom.SetListIndex(1);  // "50%"
    for (int i = 1; i <= 4; ++i) {
        EXPECT_FLOAT_EQ(Cell(i).zoom, 0.5f) << i;
        EXPECT_EQ(Cell(i).panX, 3) << i;
    }
    EXPECT_EQ(zoom.index, 1);  // the caption update selects "50%"
    EXPECT_FALSE(view->mZoomByCode);
    EXPECT_FALSE(view->mZoomQuiet);
    Grid().cmdMove_Click(0);
    EXPECT_EQ(Tags(), T({u"5", u"6", u"7", u"8"}));
}

}  // namespace
