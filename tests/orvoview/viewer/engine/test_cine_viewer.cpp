// Cine and stack stepping in a viewer window on fake cells: the tick of
// stacks and videos, the slider and the rate list, the stack tool's wheel
// and drags, the linked neighbour cells and the move buttons.
#include <gtest/gtest.h>

#include "viewer_support.h"
#include "cine_support.h"
#include "orvoview/viewer/engine/RateCombo.h"
#include "orvoview/viewer/engine/ViewerCine.h"
#include "orvoview/viewer/engine/frmView.h"
#include "platform/forms/core/Conversion.h"
#include "support/FakeCell.h"
#include "support/FakeViewerControls.h"

namespace {

using namespace viewer_test;
using orvo_test::FakeCell;
using orvo_test::FakeHandles;
using orvoview::clsImages;
using orvoview::viewer::frmView;
using orvoview::viewer::ViewerCine;
using orvoview::viewer::ViewerParts;

struct Options : orvoview::viewer::IOptionGroup {
    int32_t selected = 2;
    int32_t Selected() override { return selected; }
    void Select(int32_t i) override { selected = i; }
};

struct PositionCaption : orvoview::viewer::ICaption {
    String text;
    String Caption() override { return text; }
    void SetCaption(const String& t) override { text = t; }
};

struct Buttons : orvoview::viewer::IButtonArray {
    std::map<int32_t, bool> enabled;
    bool Enabled(int32_t i) override { return enabled[i]; }
    void SetEnabled(int32_t i, bool on) override { enabled[i] = on; }
};

struct Album : orvoview::viewer::IAlbum {
    int32_t selected = 0, focusShown = 0, selects = 0;
    void SetFocus(int32_t) override {}
    void MarkShown(const std::vector<int32_t>&) override {}
    void Refresh() override {}
    void SelectOneImage(int32_t i) override {
        selected = i;
        ++selects;
    }
    void ShowFocus() override { ++focusShown; }
};

struct Separator : orvoview::viewer::ILocale {
    char16_t sign = u'.';
    char16_t DecimalSeparator() override { return sign; }
};

// The window with its layout set by the test (the grid's own layout code is not under test here).
struct TestView : frmView {
    using frmView::frmView;
    using frmView::mActiveCell;
    using frmView::mCellEdges;
    using frmView::mCinePos;
    using frmView::mSliderByCode;
    using frmView::mViewNumX;
    using frmView::mViewNumY;
    void LoadWindow() override { RefreshImage(mFocus, mVideo ? 0 : 1); }
    void ConfigureForMode() override {
        if (!mVideo && !mMultiFrame) SetUpStack();
    }
    void SetGrid(int16_t x, int16_t y) {
        mViewNumX = x, mViewNumY = y;
        mCellEdges.assign(size_t(x * y + 1), {0, 0});
    }
};

struct Cine : ::testing::Test {
    MemorySettings store;
    FakeHandles handles;
    orvo_test::FakeDecoder decoder{handles};
    std::vector<std::unique_ptr<FakeCell>> cells;
    cine_test::NotifyingSlider slider;
    orvo_test::FakeTimer timer;
    orvo_test::FakeToolbar toolbar;
    orvo_test::FakePlayer player;
    cine_test::ListCombo rate;
    Options options;
    PositionCaption caption;
    Buttons buttons;
    Album album;
    cine_test::HandClock clock;
    Separator locale;
    orvoview::clsExam exam;
    clsImages examImages;
    std::unique_ptr<TestView> view;

    void Open(const std::vector<int32_t>& series, int32_t n, int32_t nof = 1, int32_t ft = orvoview::kFtDicom,
              const std::vector<int32_t>& frames = {}, const String& modality = u"CT") {
        std::vector<ImageSpec> specs;
        for (size_t i = 0; i < series.size(); ++i) {
            static const char16_t* names[] = {u"/1",  u"/2",  u"/3",  u"/4",  u"/5",  u"/6",  u"/7",  u"/8",
                                              u"/9",  u"/10", u"/11", u"/12", u"/13", u"/14", u"/15", u"/16",
                                              u"/17", u"/18", u"/19", u"/20", u"/21", u"/22", u"/23", u"/24"};
            const char16_t* name = names[i % std::size(names)];
            specs.push_back(
                {int32_t(i + 1), series[i], i < frames.size() ? frames[i] : nof, ft, false, 400, 40, 1, name});
            decoder.files[name] = {64, 64, 16, modality};
        }
        Fill(examImages, specs);
        ViewerParts p;
        for (int i = 0; i < 9; ++i) {
            cells.push_back(std::make_unique<FakeCell>(handles));
            p.cells.push_back(cells.back().get());
        }
        p.decoder = &decoder;
        p.makeScratch = [this] { return std::make_unique<FakeCell>(handles); };
        p.slider = &slider;
        p.cineTimer = &timer;
        p.toolbar = &toolbar;
        p.player = &player;
        p.rate = &rate;
        p.album = &album;
        p.clock = &clock;
        p.locale = &locale;
        p.optAll = &options;
        p.positionPanel = &caption;
        p.moveButtons = &buttons;
        orvoview::viewer::FillRateCombo(rate);
        view = std::make_unique<TestView>(p);
        slider.onChange = [this] { view->Cine().Slider1_Change(); };
        rate.onClick = [this] { view->Cine().cmbRate_Click(); };
        view->ShowMe(examImages, n, false, u"P", u"E", u"D", 0, -2, nullptr, false, 0, u"", 0, exam, false);
    }
    ViewerCine& C() { return view->Cine(); }
    FakeCell& CellAt(int i) { return *cells[size_t(i - 1)]; }
    int32_t Shown(int i) { return int32_t(orvo::forms::Val(CellAt(i).Tag())); }
    // Cell i shows image p.
    void Show(int i, int32_t p) { view->RefreshImage(p, i); }
    std::vector<int32_t> Ticks(int n) {
        std::vector<int32_t> out;
        for (int i = 0; i < n; ++i) {
            C().Timer1_Timer();
            out.push_back(Shown(1));
        }
        return out;
    }
    void TearDown() override {
        if (view) view->cmdClose_Click();
        view.reset();
        for (auto& c : cells) c->Clear();
        cells.clear();
        EXPECT_EQ(handles.Live(FakeHandles::kBitmap), 0);
        EXPECT_EQ(handles.Live(FakeHandles::kAttributes), 0);
        EXPECT_TRUE(handles.Faults().empty()) << handles.Faults().front();
    }
};

TEST_F(Cine, StackTicksWithSeriesOnAndOff) {
    Open({1, 1, 1, 2, 2}, 2);
    EXPECT_EQ(Shown(1), 2);
    options.selected = 2;  // Series
    ASSERT_TRUE(C().Play());
    EXPECT_TRUE(timer.enabled);
    EXPECT_EQ(Ticks(4), (std::vector<int32_t>{3, 1, 2, 3}));
    EXPECT_EQ(caption.text, u" Image:3");
    EXPECT_EQ(album.selected, 3);
    options.selected = 0;  // All
    EXPECT_EQ(Ticks(3), (std::vector<int32_t>{4, 5, 1}));
    C().SetCineMode(2);  // sweeping
    EXPECT_EQ(Ticks(6), (std::vector<int32_t>{2, 3, 4, 5, 4, 3}));
    C().SetCineMode(1);  // reverse
    EXPECT_EQ(Ticks(4), (std::vector<int32_t>{2, 1, 5, 4}));
    C().Stop();
    EXPECT_FALSE(timer.enabled);
}

TEST_F(Cine, ATickWithoutAnImageOfTheViewInTheActiveCellDoesNothing) {
    Open({1, 1, 1}, 1);
    view->ClearView(1, false);
    slider.value = 2;
    C().Timer1_Timer();
    EXPECT_FALSE(CellAt(1).IsImage());
    EXPECT_EQ(slider.value, 2);
}

TEST_F(Cine, TheVideoTickActsOnlyWhilePlayingAndTheSliderSeeksWhenStopped) {
    Open({1}, 1, 100, orvoview::kFtAvi);
    ASSERT_TRUE(view->Video());
    slider.enabled = true;
    slider.value = 1;
    player.state = 1;  // paused
    player.position = 41.6;
    C().Timer1_Timer();
    EXPECT_EQ(slider.value, 1);
    C().Play();
    EXPECT_EQ(timer.interval, 200);
    EXPECT_FALSE(slider.enabled);
    slider.enabled = true;  // the tick's Scroll reads a usable slider
    player.position = 41.5;
    C().Timer1_Timer();
    EXPECT_EQ(slider.value, 42);  // 42.5 halves to even
    EXPECT_EQ(player.position, 41.5) << "no seek while playing";
    C().Stop();
    EXPECT_EQ(player.state, 0);
    slider.SetValue(1);
    EXPECT_EQ(player.position, 0.0);
}

TEST_F(Cine, ASliderMovedByCodeOnlyUpdatesTheCaption) {
    Open({1, 1, 1}, 1);
    view->mCinePos = 1;
    view->mSliderByCode = true;
    slider.SetValue(3);
    view->mSliderByCode = false;
    EXPECT_EQ(caption.text, u" Image:3");
    EXPECT_EQ(view->mCinePos, 3);
    EXPECT_EQ(Shown(1), 1);
}

// A value set by code raises the slider's Change and then its Scroll: the
// image, its caption and the album's focus are shown once. Every way the
// value moves still shows the image it ends at, also after a Change that no
// Scroll followed.
TEST_F(Cine, EveryWayTheSliderMovesShowsItsImageAndACodeSetShowsItOnce) {
    Open({1, 1, 1, 1, 1, 1, 1}, 1);
    slider.max = 7;
    slider.onScroll = [this] { C().Slider1_ScrollEvent(); };
    view->mCinePos = 1;
    struct Case {
        const char* what;
        std::function<void()> act;
        int32_t image;
        int32_t mostShows;
    };
    const Case cases[] = {
        {"set by code", [&] { slider.SetValue(3); }, 3, 1},
        {"a key (Scroll, then Change)", [&] { slider.UserMoves(4, false); }, 4, 2},
        {"a drag step (Scroll alone)", [&] { slider.UserMoves(5, true); }, 5, 1},
        {"the drag's release (Change alone)", [&] { slider.onChange(); }, 5, 1},
        {"moved back unnoticed, then a key to the same value",
         [&] {
             slider.value = 2;
             slider.UserMoves(5, false);
         },
         5, 2},
        {"a wheel step", [&] { C().WheelStep(1, -1); }, 6, 1},
        {"a cine tick", [&] { C().Timer1_Timer(); }, 7, 1},
    };
    for (const Case& c : cases) {
        const int32_t before = album.selects, focusBefore = album.focusShown;
        c.act();
        EXPECT_EQ(Shown(1), c.image) << c.what;
        EXPECT_EQ(caption.text, u" Image:" + orvo::forms::CStr(long(c.image))) << c.what;
        EXPECT_EQ(album.selected, c.image) << c.what;
        EXPECT_GE(album.selects - before, 1) << c.what;
        EXPECT_LE(album.selects - before, c.mostShows) << c.what;
        EXPECT_LE(album.focusShown - focusBefore, c.mostShows) << c.what;
    }
}

TEST_F(Cine, TheRateListSetsTheStackIntervalAndRefusesRatesBelowAPointZeroFive) {
    Open({1, 1, 1}, 1);
    C().Play();
    rate.SetListIndex(0);  // "30"
    EXPECT_EQ(timer.interval, 33);
    EXPECT_TRUE(timer.enabled);
    rate.SetListIndex(9);  // "0.1"
    EXPECT_EQ(timer.interval, 10000);
    C().SetRateCombo(30.303f, false);  // quiet: the timer stays
    EXPECT_EQ(rate.items.size(), 11u);
    EXPECT_EQ(rate.items.back(), u"30.3");
    EXPECT_EQ(timer.interval, 10000);
    C().SetRateCombo(0.01f, true);  // refused: no "0.0", nothing changes
    EXPECT_EQ(rate.items.back(), u"30.3");
    EXPECT_EQ(timer.interval, 10000);
    C().SetRateCombo(14.3f, true);  // replaces the added entry, with effect
    EXPECT_EQ(rate.items.size(), 11u);
    EXPECT_EQ(rate.items.back(), u"14.3");
    EXPECT_EQ(timer.interval, 70);
    locale.sign = u',';  // a decimal comma: the added entry is written and read with it
    C().SetRateCombo(30.303f, true);
    EXPECT_EQ(rate.items.back(), u"30,3");
    EXPECT_EQ(timer.interval, 33);
}

TEST_F(Cine, TheModeSetUpTakesTheProtocolsRate) {
    Open({1, 1, 1}, 1);
    C().ConfigureRateList();
    EXPECT_EQ(orvoview::viewer::RateComboText(rate), u"25");  // the viewer setting FPS by default
    EXPECT_EQ(timer.interval, 40);
}

TEST_F(Cine, TheSeriesAlbumsSwitchToAOneFrameFileDisablesTheSlider) {
    Open({1, 2}, 1, 1, orvoview::kFtDicom, {4, 3}, u"NM");
    ASSERT_TRUE(view->NM());
    EXPECT_EQ(view->Images().Count(), 4);
    ASSERT_EQ(view->SeriesImages()->Count(), 2);
    // The second file holds one frame whatever the exam data claims.
    auto& attributes = dynamic_cast<FakeCell&>(decoder.View()).attributeValues;
    attributes[{0x00280008, 0}] = String(u"1");
    C().ShowNMSeries(2);
    EXPECT_EQ(view->Images().Count(), 1);
    EXPECT_FALSE(slider.enabled);
    EXPECT_EQ(slider.max, 2);
    attributes.clear();
    C().ShowNMSeries(3);  // no such file: nothing changes
    EXPECT_EQ(view->Images().Count(), 1);
    C().ShowNMSeries(1);
    EXPECT_EQ(view->Images().Count(), 4);
    EXPECT_TRUE(slider.enabled);
    EXPECT_EQ(slider.max, 4);
    EXPECT_EQ(view->Images().Item(4)->CurrentFrame, 4);
}

TEST_F(Cine, DragDistances) {
    struct Case {
        int32_t from, to, d;
    };
    for (const Case& c : std::vector<Case>{
             {100, 88, 2}, {100, 96, 1}, {100, 98, 0}, {100, 102, 0}, {100, 104, -1}, {100, 113, -3}, {100, 100, 0}})
        EXPECT_EQ(ViewerCine::DragDistance(c.from, c.to), c.d) << c.from << " -> " << c.to;
}

TEST_F(Cine, TheWheelStopsAtTheViewsAndTheSeriesEnds) {
    Open({1, 1, 1, 2, 2}, 1);
    view->mCinePos = 1;
    C().WheelStep(1, 1);  // back from image 1: stays
    EXPECT_EQ(Shown(1), 1);
    Show(1, 3);
    view->mCinePos = 3;
    options.selected = 2;
    C().WheelStep(1, -1);  // forward from the last of series 1: stays
    EXPECT_EQ(Shown(1), 3);
    options.selected = 0;  // All: into the next series
    C().WheelStep(1, -1);
    EXPECT_EQ(Shown(1), 4);
    // A drag of 12 pixels upward moves two images back.
    view->mCinePos = 4;
    C().WheelStep(1, ViewerCine::DragDistance(112, 100));
    EXPECT_EQ(Shown(1), 2);
}

TEST_F(Cine, AStepReadsAheadTheNextSliceOfItsWayInItsSeries) {
    Open({1, 1, 1, 1, 2, 2}, 1);
    EXPECT_TRUE(decoder.readAhead.empty()) << "the window's first fill reads nothing ahead";
    view->mCinePos = 1;
    struct Step {
        int32_t d, shown;
        std::vector<std::vector<String>> ahead;  // named ahead by then
    };
    const Step steps[] = {
        {-1, 2, {{u"/3"}}},
        {-1, 3, {{u"/3"}, {u"/4"}}},
        {1, 2, {{u"/3"}, {u"/4"}}},            // back: image 1 is decoded already
        {-1, 3, {{u"/3"}, {u"/4"}, {u"/4"}}},  // onwards again
        {-1, 4, {{u"/3"}, {u"/4"}, {u"/4"}}},  // image 5 is of the next series
    };
    for (const Step& k : steps) {
        C().WheelStep(1, k.d);
        EXPECT_EQ(Shown(1), k.shown);
        EXPECT_EQ(decoder.readAhead, k.ahead) << "at image " << k.shown;
    }
}

TEST_F(Cine, SlicesOfAStackAreReadAheadAFewAtATime) {
    // Each request wakes the decoding thread: slices of a CT's size are asked
    // eight at a time, again when fewer than five of the next ones were asked
    // (the thread may take a while to find a list), when the way turns, and
    // when the ones asked may have been let go; not past the series' end.
    Open({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}, 1);
    for (int32_t i = 1; i <= view->Images().Count(); ++i)
        view->Images().Item(i)->Width = view->Images().Item(i)->Height = 512;
    view->mCinePos = 1;
    struct Step {
        int32_t d, shown;
        std::vector<String> asked;  // this step's request; none when empty
        uint32_t pause = 0;         // ms before the step
    };
    const std::vector<String> from7 = {u"/7", u"/8", u"/9", u"/10", u"/11", u"/12", u"/13", u"/14"};
    const Step steps[] = {
        {-1, 2, {u"/3", u"/4", u"/5", u"/6", u"/7", u"/8", u"/9", u"/10"}},
        {-1, 3, {}},
        {-1, 4, {}},
        {-1, 5, {}},
        {-1, 6, from7},  // image 11, five on, was not asked
        {1, 5, {}},      // back: images 4 to 1 are decoded already
        {-1, 6, from7},  // onwards again
        // A pause: those asked may be gone.
        {-1, 7, {u"/8", u"/9", u"/10", u"/11", u"/12", u"/13", u"/14", u"/15"}, 1500},
        {-1, 8, {}},
        {-1, 9, {}},
        {-1, 10, {}},
        {-1, 11, {u"/12", u"/13", u"/14", u"/15", u"/16", u"/17"}},  // image 18 is of the next series
        {-1, 12, {}},
        {-1, 13, {}},  // the rest of the series was asked
        {-1, 14, {}},
    };
    for (const Step& k : steps) {
        clock.now += k.pause;
        const size_t before = decoder.readAhead.size();
        C().WheelStep(1, k.d);
        ASSERT_EQ(Shown(1), k.shown);
        const std::vector<String> asked =
            decoder.readAhead.size() > before ? decoder.readAhead.back() : std::vector<String>{};
        EXPECT_EQ(decoder.readAhead.size() - before, k.asked.empty() ? 0u : 1u) << "at image " << k.shown;
        EXPECT_EQ(asked, k.asked) << "at image " << k.shown;
    }
}

TEST_F(Cine, LargeSlicesAreReadAheadOneAtATime) {
    Open({1, 1, 1, 1}, 1);
    for (int32_t i = 1; i <= 4; ++i) view->Images().Item(i)->Width = view->Images().Item(i)->Height = 2048;  // 8 MB
    view->mCinePos = 1;
    C().WheelStep(1, -1);
    C().WheelStep(1, -1);
    ASSERT_EQ(Shown(1), 3);
    EXPECT_EQ(decoder.readAhead, (std::vector<std::vector<String>>{{u"/3"}, {u"/4"}}));
}

TEST_F(Cine, ATopLeftCornerStepInA3x3GridMovesCells4And1And2) {
    Open({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 1);
    view->SetGrid(3, 3);
    for (int i = 1; i <= 9; ++i) Show(i, i + 2);  // cell i shows image i + 2
    view->mActiveCell = 5;
    view->mCinePos = 7;
    CellAt(5).SetMousePointer(plkMPStackAll);
    view->mCellEdges[5][1] = 3;  // top-left corner
    C().WheelStep(5, 1);
    std::vector<int32_t> shown;
    for (int i = 1; i <= 9; ++i) shown.push_back(Shown(i));
    EXPECT_EQ(shown, (std::vector<int32_t>{2, 3, 5, 5, 6, 8, 9, 10, 11}));
}

TEST_F(Cine, NeighbourCodesOfTheEdgePointers) {
    struct Case {
        const char* name;
        int32_t pointer, code;
        std::vector<int32_t> moved;  // cells that step besides cell 5
    };
    const std::vector<Case> cases = {
        {"left edge", plkMPStackLeftRight, 1, {4}},
        {"right edge", plkMPStackLeftRight, 4, {6}},
        {"top edge", plkMPStackUpDown, 2, {2}},
        {"bottom edge", plkMPStackUpDown, 8, {8}},
        {"bottom-right corner", plkMPStackAll, 12, {6, 8, 9}},
        {"top-right corner", plkMPStackAll, 6, {2, 3, 6}},
        {"no pointer of the stack tool", 0, 3, {}},
    };
    Open({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 1);
    view->SetGrid(3, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 1; i <= 9; ++i) Show(i, i + 2);
        CellAt(5).SetMousePointer(c.pointer);
        view->mCellEdges[5][1] = c.code;
        C().DragStack(5, -1);
        for (int i = 1; i <= 9; ++i) {
            const bool moves = std::count(c.moved.begin(), c.moved.end(), i) > 0;
            EXPECT_EQ(Shown(i), i + 2 + (moves ? 1 : 0)) << "cell " << i;
        }
    }
}

TEST_F(Cine, MoveStackImageAllAndTheMoveButtons) {
    Open({1, 1, 1, 2, 2, 2}, 1);
    view->SetGrid(2, 1);
    Show(1, 2);
    Show(2, 5);
    options.selected = 2;
    C().MoveStackImageAll(1, 0);  // Index 1, d 0: one image back
    EXPECT_EQ(Shown(1), 1);
    EXPECT_EQ(Shown(2), 4);
    EXPECT_FALSE(buttons.enabled[1]);  // both at the first image of their series
    EXPECT_TRUE(buttons.enabled[0]);
    EXPECT_EQ(slider.value, 1);
    EXPECT_EQ(album.selected, 1);
    C().MoveStackImageAll(0, 0);  // forward
    C().MoveStackImageAll(0, 0);
    EXPECT_EQ(Shown(1), 3);
    EXPECT_EQ(Shown(2), 6);
    EXPECT_FALSE(buttons.enabled[0]);  // both at the last image of their series
    EXPECT_TRUE(buttons.enabled[1]);
    // An empty cell is skipped and counts as not moving.
    view->ClearView(2, false);
    C().MoveStackImageAll(1, 0);
    EXPECT_EQ(Shown(1), 2);
    EXPECT_TRUE(buttons.enabled[1]);
}

TEST(FrameLoans, AMultiFrameCellKeepsTheFilesAttributeListThroughItsFrames) {
    FakeHandles handles;
    {
        orvoview::viewer::clsCacheColl cache([&] { return std::make_unique<FakeCell>(handles); });
        FakeCell cell(handles);
        cell.TakeNewImage(64, 64, 8);  // the cell loaded the file itself
        const orvo_test::Handle attributes = cell.AttributesHandle();
        cache.MarkOwnImage(cell);
        cache.AddMultiFrame(4);
        for (int32_t f = 1; f <= 3; ++f) cache.Update(handles.Create(FakeHandles::kBitmap, 64, 64, 8), {}, f, 0, false);
        cache.LendFrame(cell, 2);  // its own frame goes, its list stays
        EXPECT_EQ(cell.BitmapHandle(), cache.Item(2).hBitmap);
        EXPECT_EQ(cell.AttributesHandle(), attributes);
        cache.LendFrame(cell, 3);
        EXPECT_EQ(cell.AttributesHandle(), attributes);
        EXPECT_TRUE(handles.Alive(cache.Item(2).hBitmap)) << "a returned frame stays cached";
        // A frame that is not decoded is refused and the cell keeps what it shows.
        EXPECT_THROW(cache.LendFrame(cell, 4), orvo::forms::RuntimeError);
        EXPECT_EQ(cache.LoanOf(cell), 3);
        cache.Clear();  // frame 3 comes back first; the list stays in the cell
        EXPECT_FALSE(cell.IsImage());
        EXPECT_TRUE(handles.Alive(attributes));
        cell.Clear();
    }
    EXPECT_EQ(handles.Live(FakeHandles::kBitmap), 0);
    EXPECT_EQ(handles.Live(FakeHandles::kAttributes), 0);
    EXPECT_TRUE(handles.Faults().empty()) << handles.Faults().front();
}

}  // namespace
