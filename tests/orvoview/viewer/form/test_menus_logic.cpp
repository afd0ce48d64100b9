// The viewer's menus and image commands on a window of fake cells: filter
// and function items by bit depth, filters and transforms over the sharing
// option (each image once), the unsharp mask's preview and cancel, copy,
// conversions and a failing control member, grid parameters, the labeler
// menu, layouts, series, the option and the recipe bookkeeping.
#include "tests/orvoview/viewer/engine/display_support.h"
#include "orvoview/viewer/engine/ViewerGrid.h"
#include "orvoview/viewer/form/ViewerMenus.h"
#include "orvoview/viewer/form/ViewerToolbarSeams.h"
#include "orvoview/viewer/form/clsMeasures.h"
#include "platform/forms/core/Conversion.h"

namespace {

using namespace display_test;
using orvoview::viewer::ViewerMenus;

// Replaces the dialogs the menus open. With no handler set by a test, unsharp gives -1 and the
// other two give false, which the menus take as Cancel.
struct Dialogs : orvoview::viewer::IMenuDialogs {
    std::function<int32_t(int32_t)> unsharp = [](int32_t) { return -1; };
    std::function<bool(int32_t, int32_t)> resample = [](int32_t, int32_t) { return false; };
    std::function<bool(int16_t&, int16_t&)> setup = [](int16_t&, int16_t&) { return false; };
    // No test expects -99, so reading 120 here afterwards shows that the dialog was really opened
    // with that start value.
    int32_t unsharpStart = -99;
    int calibrations = 0, setups = 0;
    int32_t UnsharpMask(int32_t s) override { return unsharpStart = s, unsharp(s); }
    bool Resample(int32_t w, int32_t h) override { return resample(w, h); }
    // The handler gets both counts by reference, so what it writes reaches the caller even when it
    // returns false.
    bool ViewSetup(int16_t& x, int16_t& y, orvoview::viewer::clsView&) override { return setup(x, y); }
    void SelectImageCalibration() override { ++calibrations; }
    void MeasurementSetup() override { ++setups; }
};

// Takes over each DIB handle it is given and frees it at the end; the tests count the handles to
// see whether a copy took place.
struct Clipboard : orvoview::viewer::IDibClipboard {
    std::vector<uint32_t> dibs;
    ~Clipboard() override {
        for (uint32_t h : dibs) GlobalFree(HGLOBAL(h));
    }
    void PutDib(uint32_t h) override { dibs.push_back(h); }
};

struct Checks : orvoview::viewer::IPopupMenus {
    // Keyed by item index and filled for mnuLabeler alone. Reading an item that was never set
    // gives false.
    std::map<int32_t, bool> checked;
    void Popup(const String&, float, float) override {}
    void SetChecked(const String& m, int32_t i, bool on) override {
        if (m == u"mnuLabeler") checked[i] = on;
    }
    bool Checked(const String&, int32_t i) override { return checked[i]; }
    void SetEnabled(const String&, int32_t, bool) override {}
    bool Enabled(const String&, int32_t) override { return true; }
    void SetVisible(const String&, int32_t, bool) override {}
};

std::vector<ImageSpec> Images() {
    // Images 1 and 2 form series 1, images 3 and 4 series 2, so a filter shared over the series
    // must stop halfway through the list.
    return {{1, 1, 1, orvoview::kFtDicom, false, 400, 40, 1, u"a"},
            {2, 1, 1, orvoview::kFtDicom, false, 400, 40, 1, u"b"},
            {3, 2, 1, orvoview::kFtDicom, false, 400, 40, 1, u"c"},
            {4, 2, 1, orvoview::kFtDicom, false, 400, 40, 1, u"d"}};
}

// The transforms of view action 29 go to the menus, as the form's window hands them on.
struct MenuView : ObservedView {
    using ObservedView::ObservedView;
    // Null while the ViewerMenus is being built and again from TearDown on; a transform arriving
    // then is dropped.
    ViewerMenus* menus = nullptr;
    void TransformImage(int32_t code, int32_t cell, std::vector<int32_t>& done) override {
        // The done list goes through by reference, so the caller sees which further cells the
        // menus have dealt with.
        if (menus) menus->TransformImage(code, cell, done);
    }
};

// One window with four fake cells and the menus on top of it. The parts are bare pointers to the
// fixture's members, so those have to outlive the menus.
struct Menus : ::testing::Test {
    MemorySettings store;
    FakeHandles handles;
    ErrorBox errors;
    Dialogs dialogs;
    Clipboard clipboard;
    Checks checks;
    orvo_test::FakeMenu labelerMenu;
    orvoview::viewer::clsMeasures measures;
    std::unique_ptr<EngineOf<MenuView>> e;
    std::unique_ptr<ViewerMenus> menus;

    void SetUp() override {
        e = std::make_unique<EngineOf<MenuView>>(handles, nullptr, Images());
        // Cells 1 and 2 show image 1, cell 3 image 2 (series 1), cell 4 image 4 (series 2).
        e->view->RefreshImage(1, 2);
        // The image comes first, then the cell: (2, 3) puts image 2 into cell 3. Cells 1 and 2 now
        // share one image, which the once-per-image tests depend on.
        e->view->RefreshImage(2, 3);
        // The three items the menu starts with: Up (10), Down (20) and a separator (50).
        // LoadLabeler adds its labels behind them.
        labelerMenu.items = {{10, {}}, {20, {}}, {50, {}}};
        orvoview::viewer::MenuParts parts;
        parts.dialogs = &dialogs;
        parts.clipboard = &clipboard;
        parts.measures = &measures;
        parts.optAll = &e->options;
        parts.labelerMenu = &labelerMenu;
        parts.menus = &checks;
        parts.grayBar = &e->bar;
        menus = std::make_unique<ViewerMenus>(*e->view, parts);
        e->view->menus = menus.get();
    }
    void TearDown() override {
        // The view must lose its pointer before the menus go, and the menus must go before the
        // view they refer to. The handles are checked last, when the engine has released its own.
        e->view->menus = nullptr;
        menus.reset();
        e.reset();
        ExpectClean(handles);
    }
    FakeCell& Cell(int i) { return e->Cell(i); }
    // How many filters each cell has run since its list was last cleared; element 0 is cell 1.
    std::vector<size_t> FilterCounts() {
        std::vector<size_t> n;
        for (int i = 1; i <= 4; ++i) n.push_back(Cell(i).filters.size());
        return n;
    }
};

TEST(MenuItems, FilterAndFunctionItemsFollowBitDepthAndGrey) {
    // One row per kind of image. For example, 8-bit colour has no filters but may go to grey or
    // true colour, while 16-bit grey has the filters and neither conversion.
    struct Case {
        int32_t bits;
        bool gray;
        bool filters;  // items 10..120
        bool toGray, toTrueColor;
    };
    const Case cases[] = {
        {8, false, false, true, true},   // 8-bit colour (palette)
        {8, true, true, false, true},    // 8-bit grey
        {16, true, true, false, false},  // 16-bit
        {24, false, true, true, false},  // true colour
        {4, false, false, true, true},   // 4-bit palette
        {1, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        for (int32_t item = 10; item <= 120; item += 10)
            EXPECT_EQ(ViewerMenus::FilterItemEnabled(item, c.bits, c.gray), c.filters) << item;
        // "Sharpen Less", "Unsharp Mask..." and the recipe items keep their design state.
        for (int32_t item : {45, 65, 130, 140, 150}) EXPECT_TRUE(ViewerMenus::FilterItemEnabled(item, c.bits, c.gray));
        EXPECT_EQ(ViewerMenus::FunctionItemEnabled(30, c.bits, c.gray), c.toGray);
        EXPECT_EQ(ViewerMenus::FunctionItemEnabled(40, c.bits, c.gray), c.toTrueColor);
        // With false as the last argument, item 60, the resample command, is off at each depth in
        // the table.
        EXPECT_FALSE(ViewerMenus::FunctionItemEnabled(60, c.bits, c.gray, false));
    }
    // Maps a menu item to the filter number handed to the cell, such as 45 to 18. A result of 0
    // means there is no filter to run directly: 65 opens the unsharp dialog and 40 is a separator.
    EXPECT_EQ(ViewerMenus::FilterNumber(45), 18);
    EXPECT_EQ(ViewerMenus::FilterNumber(120), 8);
    EXPECT_EQ(ViewerMenus::FilterNumber(65), 0);
    EXPECT_EQ(ViewerMenus::FilterNumber(40), 0);
}

TEST_F(Menus, AFilterReachesEachImageOfTheOptionOnce) {
    // The counts are for cells 1 to 4, starting from active cell 1. kSeries reaches images 1 and 2
    // in cells 1 and 3, giving 1, 0, 1, 0; kAll adds image 4 in cell 4; kSelected stops at cell 1.
    struct Case {
        int option;
        std::vector<size_t> counts;
    };
    // Cell 2 shows cell 1's image and takes it from the cache, never filtered twice.
    for (const Case& c : {Case{kSeries, {1, 0, 1, 0}}, Case{kAll, {1, 0, 1, 1}}, Case{kSelected, {1, 0, 0, 0}}}) {
        SCOPED_TRACE(c.option);
        // The fake cells keep adding to their lists, so each pass has to start from empty ones for
        // the counts to hold.
        for (int i = 1; i <= 4; ++i) Cell(i).filters.clear();
        e->options.selected = c.option;
        menus->mnuFilter_Click(20);
        EXPECT_EQ(FilterCounts(), c.counts);
        EXPECT_EQ(Cell(1).filters, std::vector<int32_t>{2});
        // Cell 2 ran no filter itself, yet it must end on the same bitmap as cell 1 and not on the
        // unfiltered one.
        EXPECT_EQ(Cell(2).BitmapHandle(), Cell(1).BitmapHandle());
    }
    for (int i = 1; i <= 4; ++i) Cell(i).filters.clear();
    menus->mnuFilter_Click(40);   // a separator
    menus->mnuFilter_Click(140);  // the hidden recipe submenu
    EXPECT_EQ(FilterCounts(), (std::vector<size_t>{0, 0, 0, 0}));
}

TEST_F(Menus, UnsharpMaskPreviewsAndCancelRestoresTheSharpness) {
    e->options.selected = kSeries;
    Cell(1).sharpness = 120;
    // Plays the user: the slider previews 300 on the live cell while the dialog is open, then -1
    // cancels. The menus have to put back 120, the value they passed in as the start.
    dialogs.unsharp = [&](int32_t) {
        menus->SetSharpness(300);  // the slider's preview
        EXPECT_EQ(Cell(1).sharpness, 300);
        return -1;
    };
    menus->mnuFilter_Click(65);
    EXPECT_EQ(dialogs.unsharpStart, 120);
    EXPECT_EQ(Cell(1).sharpness, 120);
    EXPECT_EQ(FilterCounts(), (std::vector<size_t>{0, 0, 0, 0}));

    // Zero is a confirmed amount, unlike -1. The cell therefore ends at 0, neither at the
    // preview's 500 nor at the 120 it had before.
    dialogs.unsharp = [&](int32_t) { return menus->SetSharpness(500), 0; };
    menus->mnuFilter_Click(65);
    EXPECT_EQ(Cell(1).sharpness, 0) << "confirmed at 0";
    EXPECT_EQ(FilterCounts(), (std::vector<size_t>{0, 0, 0, 0})) << "no filter at 0";

    Cell(1).sharpness = 40;
    Cell(3).sharpness = 70;
    // A confirmed 250 runs filter 16 with that amount on cells 1 and 3, the two images of the
    // series. Their display sharpness of 40 and 70 drops to 0, since the sharpening now sits in
    // the pixels and would otherwise show twice.
    dialogs.unsharp = [&](int32_t) { return 250; };
    menus->mnuFilter_Click(65);
    EXPECT_EQ(Cell(1).filters, std::vector<int32_t>{16});
    EXPECT_EQ(Cell(1).sharpenAmount, 250);
    EXPECT_EQ(Cell(1).sharpness, 0) << "the preview gives way to the pixels";
    EXPECT_EQ(Cell(3).filters, std::vector<int32_t>{16});
    EXPECT_EQ(Cell(3).sharpness, 0);
    EXPECT_TRUE(Cell(4).filters.empty());

    // Replay: the amount without the dialog; 0 only clears the sharpness.
    for (int i = 1; i <= 4; ++i) Cell(i).filters.clear();
    Cell(4).sharpness = 90;
    // Arguments are cell, item and amount. The dialog handler would still answer 250, so a cell
    // without a filter shows that the passed 0 was used instead.
    menus->MenuFilter(4, 65, 0);
    EXPECT_EQ(Cell(4).sharpness, 0);
    EXPECT_TRUE(Cell(4).filters.empty());
}

TEST_F(Menus, CopyPutsThePreviewDibOnTheClipboardOrNothing) {
    menus->mnuFunction_Click(15);
    EXPECT_EQ(clipboard.dibs.size(), 1u);
    // When the cell has no preview to give, PutDib must not be called at all, so the count stays
    // at 1.
    Cell(1).noPreviewDib = true;
    menus->mnuFunction_Click(15);
    EXPECT_EQ(clipboard.dibs.size(), 1u);
    // An empty active cell: nothing at all.
    e->view->ClearView(1, false);
    // The preview is available again, so the empty cell is the one reason left for copying
    // nothing.
    Cell(1).noPreviewDib = false;
    menus->mnuFunction_Click(15);
    EXPECT_EQ(clipboard.dibs.size(), 1u);
}

TEST_F(Menus, ConversionsRunOnlyWhereTheyChangeTheImage) {
    // The flag alone decides here: with it set item 30 leaves the cell untouched, with it off the
    // same image is converted.
    Cell(1).grayscale = true;
    menus->mnuFunction_Click(30);
    EXPECT_TRUE(Cell(1).calls.empty()) << "already grey";
    Cell(1).grayscale = false;
    menus->mnuFunction_Click(30);
    // An ASSERT, because the true colour step below starts from the 8-bit image this conversion
    // leaves behind.
    ASSERT_EQ(Cell(1).calls, std::vector<String>{u"Convert 8 gray"});
    EXPECT_EQ(Cell(2).BitmapHandle(), Cell(1).BitmapHandle()) << "the other cell of the image follows";
    // The changed pixels exist in memory only, so the image's record has to be marked as changed.
    EXPECT_TRUE(e->Record(1).DirtyImage);

    // "Convert to True Color" on the 8-bit result converts; on 24 bits it does nothing.
    Cell(1).calls.clear();
    // The order matters: the first click finds 8 bits and converts to 24, and the second finds 24
    // and must not call the control again.
    menus->mnuFunction_Click(40);
    EXPECT_EQ(Cell(1).calls, std::vector<String>{u"Convert 24"});
    Cell(1).calls.clear();
    menus->mnuFunction_Click(40);
    EXPECT_TRUE(Cell(1).calls.empty()) << "24 bits already";
}

TEST_F(Menus, AFailingMemberIsReportedAndTheCellKeepsALiveImage) {
    Cell(1).failOperation = true;
    for (int16_t item : {70, 90, 30}) {
        SCOPED_TRACE(item);
        // Counted anew for each item, so that each failure has to bring exactly one message.
        const size_t shown = errors.shown.size();
        menus->mnuFunction_Click(item);
        EXPECT_EQ(errors.shown.size(), shown + 1);
        EXPECT_TRUE(Cell(1).IsImage());
        // After a failure the cell may not be left holding a freed bitmap, and cell 2, which shows
        // the same image, must still agree with it.
        EXPECT_TRUE(handles.Alive(Cell(1).BitmapHandle()));
        EXPECT_EQ(Cell(2).BitmapHandle(), Cell(1).BitmapHandle());
    }
    std::vector<int32_t> done;
    // The same rule for a transform called directly, without a menu click. The number of messages
    // is not checked here, which is why it is counted again before the filter below.
    menus->TransformImage(34, 1, done);
    EXPECT_TRUE(handles.Alive(Cell(1).BitmapHandle()));
    Cell(1).failFilter = true;
    const size_t shown = errors.shown.size();
    menus->mnuFilter_Click(10);
    EXPECT_EQ(errors.shown.size(), shown + 1);
}

TEST_F(Menus, ResampleUsesTheConfirmedSizeAndCancelDoesNothing) {
    int32_t askedW = 0, askedH = 0;
    // The dialog must be offered the size held in the image's record, so the test sets values it
    // can recognise.
    e->Record(1).Width = 512;
    e->Record(1).Height = 400;
    // Keeps the size offered and returns false, as Cancel does; an unchanged bitmap handle then
    // shows that no resample ran.
    dialogs.resample = [&](int32_t w, int32_t h) { return askedW = w, askedH = h, false; };
    const auto before = Cell(1).BitmapHandle();
    menus->mnuFunction_Click(60);
    EXPECT_EQ(askedW, 512);
    EXPECT_EQ(askedH, 400);
    EXPECT_EQ(Cell(1).BitmapHandle(), before);
}

TEST_F(Menus, TransformsFollowTheOptionAndKeepTheSharpness) {
    e->options.selected = kSeries;
    Cell(1).sharpness = 250;
    Cell(3).sharpness = 0;
    // The grid walks the cells by the sharing option and comes back through
    // MenuView::TransformImage for the ones it reaches. Code 34 is the turn by -90 degrees that
    // the cells log.
    e->view->Grid().ActionToAll(orvoview::viewer::vaTransform, 1, 34, 0, 0, 1, 0);
    EXPECT_EQ(Cell(1).calls, std::vector<String>{u"Rotate -90"});
    EXPECT_TRUE(Cell(2).calls.empty()) << "same image: transformed once";
    EXPECT_EQ(Cell(3).calls, std::vector<String>{u"Rotate -90"});
    EXPECT_TRUE(Cell(4).calls.empty()) << "other series";
    // Each cell gets its own sharpness back: 250 stays in cell 1 and does not spread to cell 3,
    // which had 0.
    EXPECT_EQ(Cell(1).sharpness, 250);
    EXPECT_EQ(Cell(3).sharpness, 0);
    EXPECT_EQ(Cell(2).BitmapHandle(), Cell(1).BitmapHandle());
    // An empty cell: nothing.
    e->view->ClearView(4, false);
    std::vector<int32_t> done;
    menus->TransformImage(31, 4, done);
    EXPECT_TRUE(Cell(4).calls.empty());
}

TEST_F(Menus, SharpnessGoesToTheNamedOrActiveCell) {
    menus->SetSharpness(77, 3);
    EXPECT_EQ(Cell(3).sharpness, 77);
    // Cell 0 stands for the active cell, here cell 1.
    menus->SetSharpness(55, 0);
    EXPECT_EQ(Cell(1).sharpness, 55);
}

TEST_F(Menus, GridParametersAreCheckedBeforeAnythingChanges) {
    Cell(1).gridColor = 0x123456;
    // Six fields between colons. The width 10 is raised to 32, "50,5" arrives as 50, and the last
    // two fields land in elements 5 and 6, while element 4 stays 0.
    menus->ShowGrid(u"1:2:10:50,5:3:4", -1);
    EXPECT_TRUE(Cell(1).showGrid);
    EXPECT_EQ(Cell(1).gridColor, 0x123456) << "a negative colour keeps it";
    EXPECT_EQ(Cell(1).grid, (std::array<float, 7>{1, 2, 32, 50, 0, 3, 4})) << "cells at least 32 wide";
    menus->ShowGrid(u"0:0:40:40:1.5:0", 0xFF);
    EXPECT_EQ(Cell(1).gridColor, 0xFF);
    EXPECT_EQ(Cell(1).grid[5], 1.5f);
    menus->HideGrid();
    EXPECT_FALSE(Cell(1).showGrid);

    // The grid is hidden at this point, so a rejected string must neither switch it on nor touch
    // its values or colour.
    const auto kept = Cell(1).grid;
    // In turn: five fields instead of six, an empty string, a letter in the first field, a letter
    // in the fourth, and a number with two points.
    for (const char16_t* bad : {u"1:2:40:40:0", u"", u"a:0:40:40:0:0", u"0:0:40:x:0:0", u"0:0:1.2.3:40:0:0"}) {
        SCOPED_TRACE(std::string(bad, bad + std::char_traits<char16_t>::length(bad)));
        menus->ShowGrid(bad, 0x00FF00);
        EXPECT_FALSE(Cell(1).showGrid);
        EXPECT_EQ(Cell(1).grid, kept);
        EXPECT_EQ(Cell(1).gridColor, 0xFF);
    }
}

TEST_F(Menus, LabelerMenuHoldsTheDefaultListAndSetsTheCell) {
    menus->LoadLabeler();
    // The 3 items already there plus 30 labels at 100 to 129. The seven "c" labels take 100 to
    // 106, so "t1" comes at 107.
    ASSERT_EQ(labelerMenu.Count(), 33);
    EXPECT_EQ(labelerMenu.Caption(100), u"c1");
    EXPECT_EQ(labelerMenu.Caption(107), u"t1");
    EXPECT_EQ(labelerMenu.Caption(129), u"tailbone");
    EXPECT_TRUE(labelerMenu.items[129].visible);
    menus->LoadLabeler();
    EXPECT_EQ(labelerMenu.Count(), 33) << "rebuilt, not doubled";

    menus->mnuLabeler_Click(10);
    EXPECT_EQ(Cell(1).labelerStep, -1);
    menus->mnuLabeler_Click(20);
    EXPECT_EQ(Cell(1).labelerStep, 1);
    // An item from 100 up picks the label at item minus 100, so 102 sets index 2. Items 10 and 20
    // set the direction instead, -1 and 1.
    menus->mnuLabeler_Click(102);
    EXPECT_EQ(Cell(1).labelerIndex, 2);
    // The ticks are taken from the cell's present state: step 1 ticks item 20 and not 10, index 2
    // ticks 102 and not 100.
    menus->LabelerPopupChecks(1);
    EXPECT_TRUE(checks.checked[20]);
    EXPECT_FALSE(checks.checked[10]);
    EXPECT_TRUE(checks.checked[102]);
    EXPECT_FALSE(checks.checked[100]);

    e->view->View().SetLabelerText(u"");
    menus->LoadLabeler();
    EXPECT_EQ(labelerMenu.Count(), 3) << "Up, Down and the separator only";

    // Step 1 is left over from the click on item 20. Item 10 would turn it into -1 if it reached
    // the cleared cell.
    e->view->ClearView(1, false);
    menus->mnuLabeler_Click(10);
    EXPECT_EQ(Cell(1).labelerStep, 1) << "an empty cell is left alone";
}

TEST(MenuLayouts, CaptionsGiveColumnsThenRows) {
    // The number before the "x" gives the columns and the one after it the rows. A part that is
    // not there counts as 0, so "4x" gives 4 and 0.
    struct Case {
        const char16_t* caption;
        int32_t columns, rows;
    };
    for (const Case& c : {Case{u"3x4", 3, 4}, Case{u"1x2", 1, 2}, Case{u"2x1", 2, 1}, Case{u"Setup...", 0, 0},
                          Case{u"", 0, 0}, Case{u"4x", 4, 0}}) {
        // Starting at -1 shows that ParseLayout writes both values even when it finds no number.
        int32_t x = -1, y = -1;
        ViewerMenus::ParseLayout(c.caption, x, y);
        EXPECT_EQ(x, c.columns) << std::string(c.caption, c.caption + std::char_traits<char16_t>::length(c.caption));
        EXPECT_EQ(y, c.rows);
    }
    // The button is no fixed offset from the kind: 1001 gives 22, but 1012 gives 29 and not 33.
    // Kind 3 gives 21.
    EXPECT_EQ(ViewerMenus::MeasureButton(1001), 22);
    EXPECT_EQ(ViewerMenus::MeasureButton(1012), 29);
    EXPECT_EQ(ViewerMenus::MeasureButton(3), 21);
}

TEST_F(Menus, LayoutMenuAndSetupCancelled) {
    // The layout is read from the caption, two columns by one row.
    menus->mnuXY_Click(30, u"2x1");
    EXPECT_EQ(e->view->mViewNumX, 2);
    EXPECT_EQ(e->view->mViewNumY, 1);
    const auto writes = store.writes.size();
    // Writes 1 and 1 before it cancels. Those values must be thrown away: the view stays at 2 by 1
    // and nothing more is written to the settings.
    dialogs.setup = [](int16_t& x, int16_t& y) { return x = 1, y = 1, false; };
    menus->mnuXY_Click(160, u"Setup...");
    EXPECT_EQ(e->view->mViewNumX, 2);
    EXPECT_EQ(e->view->mViewNumY, 1);
    EXPECT_EQ(store.writes.size(), writes);
    // Returning true is what makes the menus take over the written values, here one column by two
    // rows.
    dialogs.setup = [](int16_t& x, int16_t& y) { return x = 1, y = 2, true; };
    menus->mnuXY_Click(160, u"Setup...");
    EXPECT_EQ(e->view->mViewNumX, 1);
    EXPECT_EQ(e->view->mViewNumY, 2);
}

TEST_F(Menus, OptionStoresTheSelectionAndMeasureItemsOpenTheirDialogs) {
    // Set beforehand so that the check below can see OptAll_Click clear it again.
    e->view->pDoNotSendEvent = true;
    menus->OptAll_Click(1);
    EXPECT_EQ(e->view->View().Selection, 1);
    EXPECT_FALSE(e->view->pDoNotSendEvent);
    menus->mnuMeasure_Click(10);
    menus->mnuMeasure_Click(20);
    menus->mnuMeasure_Click(30);
    // The three clicks together bring one calibration and one setup.
    EXPECT_EQ(dialogs.calibrations, 1);
    EXPECT_EQ(dialogs.setups, 1);
    int32_t pressed = 0;
    // Parts() gives the parts the menus are using, so a handler can still be added after they were
    // built.
    menus->Parts().pressButton = [&](int32_t b) { pressed = b; };
    // The tag "1005:length" is split at the colon: kind 1005 presses button 26, and both the kind
    // and the part name are kept in Pending().
    menus->mnuCMeasure_Click(1, u"Femur", u"1005:length");
    EXPECT_EQ(pressed, 26);
    EXPECT_EQ(menus->Pending().part, u"length");
    EXPECT_EQ(menus->Pending().kind, 1005);
}

TEST_F(Menus, RecipesKeepTheirBookkeepingAndChangeNoPixels) {
    e->options.selected = kSeries;
    // The recipe stored with the image at a given position of the cache, copied on each call.
    auto lines = [&](int position) { return e->view->Cache().Item(position).Action.Lines; };
    const auto handle = Cell(1).BitmapHandle();
    menus->mnuMontage_Click(30);  // before any "Use as Active Processing"
    menus->mnuMontage_Click(20);
    menus->mnuMontageGlobal_Click(1);
    for (int p = 1; p <= 4; ++p) EXPECT_TRUE(lines(p).empty()) << p;
    EXPECT_EQ(Cell(1).BitmapHandle(), handle);

    menus->mnuMontage_Click(10);  // send to report
    EXPECT_FALSE(e->Record(1).InReport) << "nothing was sent";
    menus->mnuButtons_Click(1002, u"");
    EXPECT_FALSE(e->Record(1).InReport);

    // Item 25 makes the active image's processing the active recipe and notes the ID of the image
    // it came from.
    menus->mnuMontage_Click(25);
    const auto recipe = menus->ActiveRecipe().Action.Lines;
    ASSERT_FALSE(recipe.empty());
    EXPECT_EQ(menus->ActiveRecipe().ImageID, e->Record(1).ID());
    // Passes the recipe on over the series. Position 1 is its source and is skipped, position 2
    // receives it, and position 4 belongs to another series. Unchanged bitmaps show that just the
    // stored lines were written.
    menus->mnuMontage_Click(30);
    EXPECT_TRUE(lines(1).empty()) << "the image it came from is skipped";
    EXPECT_EQ(lines(2), recipe) << "the other image of the series";
    EXPECT_TRUE(lines(4).empty()) << "another series";
    EXPECT_EQ(Cell(1).BitmapHandle(), handle);

    // A reload lets the recipe reach its own image again.
    menus->ImageReloaded(e->Record(1).ID());
    // None of the images has ID 0, so the check that skips the source no longer matches one.
    EXPECT_EQ(menus->ActiveRecipe().ImageID, 0);
}

TEST_F(Menus, ReloadWithCompressionDeletesNothing) {
    const String file = e->Record(1).FileName;
    // None of the four items may change the record's file name or take the image out of its cell.
    for (int16_t item : {10, 20, 30, 40}) menus->mnuReloadAll_Click(item);
    EXPECT_EQ(e->Record(1).FileName, file);
    EXPECT_TRUE(Cell(1).IsImage());
}

TEST(MenuSeries, ASeriesItemOfTheSecondExamShowsThatExamsSeries) {
    MemorySettings store;
    FakeHandles handles;
    {
        // Both exams have a series 1.
        Engine e(handles, nullptr,
                 {{1, 1, 1, orvoview::kFtDicom, false, 400, 40, 1, u"a"},
                  {2, 2, 1, orvoview::kFtDicom, false, 400, 40, 1, u"b"},
                  {3, 1, 1, orvoview::kFtDicom, false, 400, 40, 2, u"c"},
                  {4, 2, 1, orvoview::kFtDicom, false, 400, 40, 2, u"d"}});
        e.view->ClearView(1, false);
        orvo_test::FakeMenu series;
        // Both captions begin with the same series, so it takes the exam, 1 or 2 in the second
        // field, to tell the items apart.
        series.items[2] = {u"1: S1 E:E1", u"1", true};
        series.items[4] = {u"1: S1 E:E2", u"2", true};
        orvoview::viewer::MenuParts parts;
        parts.seriesMenu = &series;
        ViewerMenus menus(*e.view, parts);
        menus.mnuSeries_Click(4);
        // The cell's tag holds the position of the image it shows. It has to be at least 1 before
        // it is used to look up an image.
        const int32_t shown = int32_t(orvo::forms::Val(e.Cell(e.view->ActiveCell()).Tag()));
        ASSERT_GE(shown, 1);
        EXPECT_EQ(e.view->Images().Item(shown)->ExamID, 2);
        EXPECT_EQ(e.view->Images().Item(shown)->SeriesNumber, 1);
        // Going back to exam 1 shows that the choice follows the clicked item and not the exam now
        // on display.
        menus.mnuSeries_Click(2);
        const int32_t first = int32_t(orvo::forms::Val(e.Cell(e.view->ActiveCell()).Tag()));
        EXPECT_EQ(e.view->Images().Item(first)->ExamID, 1);
    }
    // The engine and menus ended with the block above, so their handles must be gone by now.
    ExpectClean(handles);
}

TEST(MenuOption, SelectedInOneOfTwoWindowsLeavesTheOtherAsItWas) {
    MemorySettings store;
    FakeHandles handles;
    {
        Registry registry;
        // Both windows are joined to one registry but have their own options, so a change in the
        // first could travel to the second.
        Engine a(handles, &registry, Images()), b(handles, &registry, Images());
        a.options.selected = kSeries;
        b.options.selected = kSeries;
        // Built on window a without further parts; neither the option control nor the stored
        // selection of b may follow the click.
        ViewerMenus menus(*a.view, {});
        menus.OptAll_Click(1);
        EXPECT_EQ(a.view->View().Selection, 1);
        EXPECT_EQ(b.options.selected, kSeries) << "both windows carry the same empty tag";
        EXPECT_EQ(b.view->View().Selection, 2);
    }
    ExpectClean(handles);
}

}  // namespace
