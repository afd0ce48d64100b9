// The viewer window's layout and start display through the real form (the
// real imaging control, offscreen): a series of another kind switched into a
// 2 x 2 stack view and back, the texts of cells a layout change makes, the
// stored zoom entry at opening, and the toolbar's auto-hide.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "orvoview/core/clsUser.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/core/mdlSettings.h"
#include "orvoview/core/mdlStrings.h"
#include "orvoview/viewer/engine/viewer_support.h"
#include "orvoview/viewer/engine/clsView.h"
#include "orvoview/viewer/form/frmViewer.h"
#include "platform/forms/SSCommand.h"
#include "platform/forms/SSRibbon.h"
#include "platform/forms/Slider.h"
#include "platform/forms/core/Conversion.h"
#include "support/KivraScope.h"
#include "support/TempDir.h"
#include "tools/fixtures/PhantomSeries.h"

namespace {

namespace fs = std::filesystem;
using orvoview::String;
using orvoview::viewer::frmViewer;
using viewer_test::AsDicomFile;

// Drops whatever the viewer reports, so a message neither waits for a button during the run nor
// fails a test by itself.
struct NoMessages : orvoview::viewer::IMessages {
    void ShowMessageBox(const String&, const String&) override {}
    void ShowError(long, const String&) override {}
};

// Reads a control property as a whole number. The conversion goes into a fresh variant, so the
// caller's value keeps its type. A Boolean true converts to -1, not 1, which is why the tests
// compare flags with 0. A value that can't be converted gives -1 too.
int32_t Long(const orvo::com::Variant& v) {
    orvo::com::Variant d;
    if (FAILED(VariantChangeType(d.Put(), &v, 0, VT_I4))) return -1;
    return d.lVal;
}
double Number(const orvo::com::Variant& v) {
    orvo::com::Variant d;
    if (FAILED(VariantChangeType(d.Put(), &v, 0, VT_R8))) return -1;
    return d.dblVal;
}

// The window is declared last and so destroyed first, ahead of the images, header and message sink
// that Open hands to it.
class ViewerFormLayouts : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here leaves out the test body, but TearDown still runs, with no window made.
        if (!kivra.Registered()) GTEST_SKIP() << orvo_test::KivraScope::kNotBuilt;
        orvoview::SetLogFolder(temp.Path().string());
        orvoview::LoadTexts(orvoview::kLanguageEnglish);
        orvoview::SetTextResolver(&orvoview::ResolveText);
    }
    void TearDown() override {
        // The window is null after a skip, and already unloaded where a test closed it itself;
        // CloseWindow is called only on a loaded one.
        if (window && window->Loaded()) window->Commands().CloseWindow();
        // The window goes before the text resolver and log folder are reset, so it still has both
        // while it closes.
        window.reset();
        orvoview::SetTextResolver(nullptr);
        orvoview::SetLogFolder("");
    }
    // A CT stack of `slices` images as series 1, then (when frames > 1) an ultrasound cine as series 2.
    void Add(int slices, int frames) {
        orvo::fixtures::PhantomSpec ct;
        ct.Slices = slices;
        int32_t id = 0;
        // IDs run on through both series: with 6 slices the stack gets 1 to 6 and the cine 7.
        for (const auto& f : orvo::fixtures::WritePhantomSeries(ct, temp.path(), "ct")) {
            orvoview::clsImage img;
            images.Add(AsDicomFile(img, ++id, 1, f.Path));
        }
        // A frame count of 0 or 1 means no second series at all.
        if (frames < 2) return;
        orvo::fixtures::PhantomSpec us;
        us.Modality = "US";
        us.BitsAllocated = 8;
        us.Frames = frames;
        const auto cine = orvo::fixtures::WritePhantomSeries(us, temp.path(), "us").at(0);
        orvoview::clsImage img;
        AsDicomFile(img, ++id, 2, cine.Path, 8).NOF = frames;
        images.Add(img);
    }
    // The view opened on the images added, the CT grid x by y as the user set it.
    void Open(int x, int y) {
        // The grid has to be in the settings before the window is made and shown, since the view
        // takes its layout from there on opening.
        store.Put(u"CTNumViewsX", double(x));
        store.Put(u"CTNumViewsY", double(y));
        window = orvo::forms::New<frmViewer>();
        window->ShowMe(images, 1, false, header, &messages);
    }
    // The image position a cell shows, read from its tag; an empty tag counts as 0, no image.
    int32_t Position(int cell) {
        const String tag = window->CellControl(cell).Tag();
        return tag.empty() ? 0 : int32_t(orvo::forms::Val(tag));
    }

    viewer_test::MemorySettings store;
    orvo_test::KivraScope kivra;
    orvo_test::TempDir temp{"orvo-viewer-layouts"};
    orvoview::clsExam header;
    orvoview::clsImages images;
    NoMessages messages;
    std::shared_ptr<frmViewer> window;
};

TEST_F(ViewerFormLayouts, ASeriesOfAnotherKindLaysTheGridOutAndTheWayBackFillsThePage) {
    Add(6, 5);
    Open(2, 2);
    auto& c = window->Commands();
    ASSERT_EQ(c.Images().Count(), 6) << "the stack view holds the slices only";
    ASSERT_EQ(c.mViewNumX * c.mViewNumY, 4);
    const float tileWidth = window->CellControl(1).Width();

    // The cine: one cell over the whole area, the others hidden, frames from 1.
    c.ShowSeries(2, 0);
    ASSERT_TRUE(c.MultiFrame());
    EXPECT_EQ(c.mViewNumX, 1);
    EXPECT_EQ(c.mViewNumY, 1);
    EXPECT_NE(Long(window->CellControl(1).Get(u"IsImage")), 0);
    // One cell in place of two columns is about twice as wide; 1.8 leaves room for gaps and
    // borders.
    EXPECT_GT(window->CellControl(1).Width(), tileWidth * 1.8) << "the image is laid out over the grid";
    for (int i = 2; i <= 4; ++i) EXPECT_FALSE(window->CellControl(i).Visible()) << i;
    auto& slider = window->Get<orvo::forms::Slider>(u"Slider1");
    EXPECT_EQ(slider.Min(), 1) << "frames count from 1";
    EXPECT_EQ(slider.Max(), 5);

    // Back to the slices: the user's 2 x 2 with the page from the series' first image, and paging on.
    c.ShowSeries(1, 0);
    ASSERT_FALSE(c.MultiFrame());
    EXPECT_EQ(c.mViewNumX, 2);
    EXPECT_EQ(c.mViewNumY, 2);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_TRUE(window->CellControl(i).Visible()) << i;
        EXPECT_EQ(Position(i), i) << i;
    }
    EXPECT_NEAR(window->CellControl(1).Width(), tileWidth, 1);
    // Six slices on pages of four: the first page shows 1 to 4, so 5 and 6 remain ahead and
    // nothing lies behind.
    EXPECT_TRUE(window->Get<orvo::forms::SSCommand>(u"cmdMove", 0).Enabled()) << "a next page";
    EXPECT_FALSE(window->Get<orvo::forms::SSCommand>(u"cmdMove", 1).Enabled()) << "no page before";
    EXPECT_EQ(slider.Min(), 1);
}

TEST_F(ViewerFormLayouts, EveryCellOfALayoutShowsTheTextsTheOthersShow) {
    // Sixteen slices fill even the 4 x 4 grid, so the image check below holds for each cell.
    Add(16, 1);
    Open(2, 2);
    auto& c = window->Commands();
    // The button toggles, so it is pressed only when the texts are off; otherwise the press would
    // hide them.
    if (!window->Get<orvo::forms::SSRibbon>(u"pbMain", 48).Value()) window->PressButton(48);
    ASSERT_NE(Long(window->CellControl(1).Get(u"ShowTopText")), 0);
    // From 4 cells the grid grows to 9, shrinks to 6 and grows to 16, so cells are added, dropped
    // and used again.
    for (const auto& [x, y] : {std::pair{3, 3}, {2, 3}, {4, 4}}) {
        c.RefreshXY(int16_t(x), int16_t(y));
        for (int i = 1; i <= x * y; ++i) {
            EXPECT_NE(Long(window->CellControl(i).Get(u"ShowTopText")), 0) << x << " x " << y << ", cell " << i;
            EXPECT_NE(Long(window->CellControl(i).Get(u"IsImage")), 0) << x << " x " << y << ", cell " << i;
        }
    }
    // Off in 4 x 4, then 2 x 2 and 4 x 4 again: no cell keeps texts the others hide.
    window->PressButton(48);
    // Cells 5 to 16 leave the layout while the texts are off and must come back without them.
    c.RefreshXY(2, 2);
    c.RefreshXY(4, 4);
    for (int i = 1; i <= 16; ++i) EXPECT_EQ(Long(window->CellControl(i).Get(u"ShowTopText")), 0) << i;
}

TEST_F(ViewerFormLayouts, TheStoredZoomEntryIsTheZoomAViewOpensAt) {
    // The setting holds the number of a zoom entry, not a factor: entry 5 must reach the cell as
    // zoom 2.0. It is stored before Open because the zoom is taken at opening.
    store.Put(u"CTZoom", 5.0);  // "200%"
    Add(2, 1);
    Open(1, 1);
    orvo::forms::OleControl& cell = window->CellControl(1);
    EXPECT_EQ(Long(cell.Get(u"Stretch")), 0);
    EXPECT_DOUBLE_EQ(Number(cell.Get(u"Zoom")), 2.0);
    // Closed here rather than in TearDown, so the check sees the store as closing leaves it: still
    // entry 5, not the factor 2.0.
    window->Commands().CloseWindow();
    EXPECT_EQ(store.Stored(u"CTZoom"), orvoview::SettingValue(5.0)) << "and it is kept";
}

TEST_F(ViewerFormLayouts, AutoHideTakesTheToolbarAwayAtOnceAndGivesItBack) {
    Add(4, 1);
    Open(2, 2);
    auto& c = window->Commands();
    orvo::forms::Control& tools = window->Get<orvo::forms::Control>(u"tools");
    ASSERT_TRUE(tools.Visible());
    // The first row's top with the toolbar showing, kept to compare with after the toolbar
    // returns.
    const float below = window->CellControl(1).Top();
    ASSERT_GE(below, tools.Height()) << "the cells start under the toolbar";

    // The same menu item switches auto-hide on here and off again below.
    c.Dock().mnuToolPosition_Click(40);
    EXPECT_FALSE(tools.Visible()) << "no toolbar over the first row of cells";
    // The hidden toolbar keeps its height, so a top edge above that height shows that the cells
    // moved up into its room.
    EXPECT_LT(window->CellControl(1).Top(), tools.Height()) << "the cells take its room";

    c.Dock().mnuToolPosition_Click(40);
    EXPECT_TRUE(tools.Visible());
    EXPECT_NEAR(window->CellControl(1).Top(), below, 1);
}

}  // namespace
