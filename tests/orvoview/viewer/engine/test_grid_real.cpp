// The grid on the real imaging control: pydicom's CT study laid out 2x2,
// 4x4 and 1x1 leaves no bitmap behind, and a 2x2 on a form shows its tiles
// where ArrangeCells puts them with the red frame round the active cell.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "viewer_support.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/viewer/engine/OleCell.h"
#include "orvoview/viewer/engine/ViewerGrid.h"
#include "orvoview/viewer/engine/frmView.h"
#include "platform/com/objbase.h"
#include "platform/forms/Form.h"
#include "platform/forms/Line.h"
#include "platform/forms/OleControl.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/gdi_objects.h"
#include "support/HostedDecoder.h"
#include "support/KivraScope.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace viewer_test;
using orvoview::clsImages;
using orvoview::viewer::frmView;
using orvoview::viewer::GridControls;
using orvoview::viewer::ICell;
using orvoview::viewer::MakeHostedCell;
using orvoview::viewer::OleCell;
using orvoview::viewer::PixelRect;
using orvoview::viewer::ViewerParts;

const fs::path kCt = "/usr/lib/python3/dist-packages/pydicom/data/test_files/dicomdirtests/98892001";

// Brings mActiveCell into reach, so that a test can choose the active cell directly before it
// changes the layout.
struct View : frmView {
    using frmView::frmView;
    using frmView::mActiveCell;
};

// SetUp fills exam with the seven CT images or skips, and a skip there keeps the test body from
// running. The members are destroyed after TearDown, so the log folder setting is dropped while
// the temporary folder still exists.
class RealGrid : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(temp.Path() / "log");
        orvoview::SetLogFolder((temp.Path() / "log").string());
        if (!kivra.Registered()) GTEST_SKIP() << orvo_test::KivraScope::kNotBuilt;
        if (!fs::exists(kCt)) GTEST_SKIP() << "pydicom's test files are not installed";
        // The CT study: its two scouts (series 2), then five slices (series 5).
        int32_t id = 1;
        for (const char* series : {"CT2N", "CT5N"}) {
            std::vector<fs::path> files;
            for (const auto& e : fs::directory_iterator(kCt / series)) files.push_back(e.path());
            // Directory order is unspecified, so the paths are sorted before they are numbered.
            // The id runs on across both folders: the two scouts become 1 and 2, the slices 3 to
            // 7. The digit in the folder name gives the series, '2' - '0' = 2 for CT2N.
            std::sort(files.begin(), files.end());
            for (const fs::path& f : files) {
                orvoview::clsImage img;
                exam.Add(AsDicomFile(img, id++, series[2] - '0', f));
            }
        }
        store.Put(u"NumViewsX", 2.0);
        store.Put(u"NumViewsY", 2.0);
    }
    void TearDown() override { orvoview::SetLogFolder(""); }

    // Reads as many cells as the view's own layout has, so comparing the result with a list checks
    // the number of cells as well as what they show.
    std::vector<orvoview::String> Tags(frmView& v) {
        std::vector<orvoview::String> out;
        for (int32_t i = 1; i <= v.mViewNumX * v.mViewNumY; ++i) out.push_back(v.Cell(i)->Tag());
        return out;
    }

    orvo_test::KivraScope kivra;  // first in, last out
    orvo_test::TempDir temp{"orvo-grid-real"};
    MemorySettings store;
    clsImages exam;
};

TEST_F(RealGrid, CtStudyTwoByTwoFourByFourOneByOneLeavesNoBitmapBehind) {
    // The first control made sets up bitmaps of the process that stay; counting starts after it.
    MakeHostedCell().reset();
    const size_t bitmapsAtStart = orvo::gdi::Bitmaps().live();
    {
        // The vector owns every cell on view, while the view and the grid get bare pointers.
        // Because each cell is held by unique_ptr, growing the vector from 1 to 16 leaves those
        // pointers valid.
        std::vector<std::unique_ptr<OleCell>> cells;
        cells.push_back(MakeHostedCell());
        GridControls controls;
        controls.loadCell = [&](int32_t) {
            cells.push_back(MakeHostedCell());
            return cells.back().get();
        };
        ViewerParts parts;
        parts.cells.push_back(cells.front().get());
        auto decoder = orvo_test::MakeDecoder();
        parts.decoder = decoder.get();
        parts.makeScratch = [] { return std::unique_ptr<ICell>(MakeHostedCell()); };
        parts.grid = &controls;
        orvoview::clsExam header;
        {
            View view(parts);
            view.ShowMe(exam, 1, false, u"", u"", u"", 0, -2, nullptr, false, 0, u"", 0, header, false);
            ASSERT_EQ(view.Images().Count(), 7);
            EXPECT_EQ(Tags(view), (std::vector<orvoview::String>{u"1", u"2", u"3", u"4"}));
            for (int i = 1; i <= 4; ++i) EXPECT_TRUE(view.Cell(i)->IsImage()) << i;

            view.Grid().RefreshXY(4, 4);
            // One cell was there at the start and 15 were loaded on demand. A count above 16 would
            // mean that the grid had loaded a cell it already had.
            EXPECT_EQ(cells.size(), 16u);
            for (int i = 1; i <= 16; ++i) {
                // Seven images fill cells 1 to 7 in order. Cells 8 to 16 must be empty and carry
                // an empty tag.
                EXPECT_EQ(view.Cell(i)->IsImage(), i <= 7) << i;
                EXPECT_EQ(view.Cell(i)->Tag(), i <= 7 ? orvo::forms::CStr(long(i)) : u"") << i;
            }
            EXPECT_EQ(view.Cell(4)->Tag(), u"4");

            view.mActiveCell = 6;  // a slice: it moves into the single cell
            const float ww = view.Cell(6)->WindowWidth();
            view.Grid().RefreshXY(1, 1);
            EXPECT_EQ(view.Cell(1)->Tag(), u"6");
            EXPECT_TRUE(view.Cell(1)->IsImage());
            EXPECT_FLOAT_EQ(view.Cell(1)->WindowWidth(), ww);
            // The cache has to record the loan of image 6 under the cell that now shows it, cell
            // 1.
            EXPECT_EQ(view.Cache().LoanOf(*view.Cell(1)), 6);
            // Going back to one cell does not shorten the cell array: cells 2 to 16 can still be
            // reached, but must be emptied and hidden.
            for (int i = 2; i <= 16; ++i) {
                EXPECT_FALSE(view.Cell(i)->IsImage()) << i;
                EXPECT_FALSE(view.Cell(i)->Visible()) << i;
            }
            view.cmdClose_Click();
        }
        // The view is gone by now, so nothing points at the decoder or the cells any more. Both
        // must go before the count below, or bitmaps they still hold would be counted as left
        // behind.
        decoder.reset();
        cells.clear();
    }
    EXPECT_EQ(orvo::gdi::Bitmaps().live(), bitmapsAtStart);
}

// A form with the cell array and the frame lines, placed in pixels.
struct GridForm : orvo::forms::Form {
    static orvo::forms::FormDesign Design() {
        using namespace orvo::forms;
        // At 96 dpi a pixel is 15 twips, so 15000 by 10500 twips gives 1000 by 700 pixels. Colours
        // are in blue-green-red order, which makes 0x0000FF red. The green background shows
        // wherever no cell or line covers the form, and the pixel checks rely on that.
        FormDesign d{u"frmGridShot", 15000, 10500, {{u"BorderStyle", 0}, {u"BackColor", 0x00FF00}}, {}};
        d.controls.push_back(
            {u"VImage1", &Make<OleControl>, 1, 0, 0, 1335, 1455, {{u"ProgID", u"Kivra.ImageCtrl"}}, {}});
        for (int i = 0; i < 4; ++i)
            d.controls.push_back(
                {u"Line1", &Make<Line>, i, 0, 0, 0, 0, {{u"BorderColor", 0x0000FF}, {u"BorderWidth", 2}}, {}});
        return d;
    }
    GridForm() : Form(Design()) {}
};

// The grid gives line ends in pixels and the Line control takes twips: x = 500 becomes 7500 at 96
// dpi.
struct LineAdapter : orvoview::viewer::IFrameLine {
    orvo::forms::Line* line = nullptr;
    void SetEnds(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
        using namespace orvo::forms;
        line->X1(float(PixelsToTwipsX(x1)));
        line->Y1(float(PixelsToTwipsY(y1)));
        line->X2(float(PixelsToTwipsX(x2)));
        line->Y2(float(PixelsToTwipsY(y2)));
    }
};

struct FormArea : orvoview::viewer::IFormArea {
    orvo::forms::Form* form = nullptr;
    // The opposite conversion to LineAdapter's: the form's 15000 twips reach the grid as 1000
    // pixels.
    int32_t ScaleWidth() override { return orvo::forms::TwipsToPixelsX(form->ScaleWidth()); }
    int32_t ScaleHeight() override { return orvo::forms::TwipsToPixelsY(form->ScaleHeight()); }
    void Refresh() override {}
};

TEST_F(RealGrid, TwoByTwoOnAFormShowsItsTilesAndTheRedFrame) {
    // Fixed before the form is made, because every expected pixel below assumes 15 twips to the
    // pixel.
    orvo::forms::Screen().SetLogicalDpiForTesting(96);
    auto form = orvo::forms::New<GridForm>();
    form->Load();
    std::vector<std::unique_ptr<OleCell>> cells;
    // Wraps a control that is already on the form. Control 1 comes from the design; for the others
    // loadCell must call LoadControl first, so that Get finds them.
    auto cellOf = [&](int32_t n) {
        cells.push_back(std::make_unique<OleCell>(form->Get<orvo::forms::OleControl>(u"VImage1", n)));
        return cells.back().get();
    };
    GridControls controls;
    controls.loadCell = [&](int32_t n) {
        form->LoadControl(u"VImage1", n);
        return cellOf(n);
    };
    LineAdapter lines[4];
    for (int i = 0; i < 4; ++i) {
        lines[i].line = &form->Get<orvo::forms::Line>(u"Line1", i);
        controls.frame[i] = &lines[i];
    }
    FormArea area;
    area.form = form.get();
    controls.form = &area;
    ViewerParts parts;
    parts.cells.push_back(cellOf(1));
    auto decoder = orvo_test::MakeDecoder();
    parts.decoder = decoder.get();
    parts.makeScratch = [] { return std::unique_ptr<ICell>(MakeHostedCell()); };
    parts.grid = &controls;
    orvoview::clsExam header;
    form->Show();
    {
        View view(parts);
        view.ShowMe(exam, 4, false, u"", u"", u"", 0, -2, nullptr, false, 0, u"", 0, header, false);
        // With cell 4 active the frame lies round the last tile, against the form's right and
        // bottom edges, where it has the least room.
        ASSERT_EQ(view.ActiveCell(), 4);
        for (int i = 0; i < 5; ++i) orvo::forms::DoEvents();
        // In RGB32 each pixel reads as an opaque colour, so it can be compared exactly with qRgb.
        const QImage shot = form->Window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (const char* path = ::getenv("ORVO_GRID_SHOT")) shot.save(QString::fromUtf8(path));
        // Under Xvfb the window can be held on screen for a look from outside (import -window root).
        if (const char* hold = ::getenv("ORVO_GRID_HOLD_MS")) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoi(hold));
            while (std::chrono::steady_clock::now() < until) orvo::forms::DoEvents();
        }
        // Guards the coordinates below: on a scaled display the grab would be larger than 1000
        // pixels and each check would hit the wrong spot.
        ASSERT_EQ(shot.width(), 1000);
        auto isRed = [&](int x, int y) { return shot.pixel(x, y) == qRgb(255, 0, 0); };
        auto isGreen = [&](int x, int y) { return shot.pixel(x, y) == qRgb(0, 255, 0); };
        // cellW = Int((1000 - 0 - 2) / 2) = 499, cellH = Int((700 - 2) / 2) = 349 (no column, no toolbar room).
        const PixelRect c1 = view.Grid().CellRect(1), c4 = view.Grid().CellRect(4);
        EXPECT_EQ(c1, (PixelRect{2, 2, 497, 347}));
        // One step on from cell 1 in both directions: 2 + 499 = 501 and 2 + 349 = 351. The size is
        // the step less 2, 499 - 2 = 497 and 349 - 2 = 347.
        EXPECT_EQ(c4, (PixelRect{501, 351, 497, 347}));
        for (int i = 1; i <= 4; ++i) {
            const PixelRect r = view.Grid().CellRect(i);
            const int cx = r.Left + r.Width / 2, cy = r.Top + r.Height / 2;
            EXPECT_FALSE(isGreen(cx, cy)) << "tile " << i;         // the cell covers its tile
            EXPECT_FALSE(isGreen(r.Left, r.Top)) << "tile " << i;  // from its first pixel
            EXPECT_FALSE(isGreen(r.Left + r.Width - 1, r.Top + r.Height - 1)) << "tile " << i;
        }
        // Tile 1 ends at x = 498 and tile 2 starts at 501, so x = 499 lies in the two-pixel gap.
        EXPECT_TRUE(isGreen(c1.Left + c1.Width, c1.Top + 100));  // the gap between tiles 1 and 2
        EXPECT_TRUE(isGreen(c1.Left + 100, c1.Top - 1));
        // The frame round cell 4 on the lines DrawFocusFrame gives. The runtime's Line
        // puts the second pixel of its 2-pixel pen below and right of the line (GDI:
        // above and left), where the cell covers it.
        const int L = c4.Left, T = c4.Top, W = c4.Width, H = c4.Height;
        EXPECT_TRUE(isRed(L + W / 2, T - 1));      // top
        EXPECT_TRUE(isRed(L - 1, T + H / 2));      // left
        EXPECT_TRUE(isRed(L + W / 2, T + H + 1));  // bottom
        // x = 501 + 497 + 1 = 999 is the form's last column, and the bottom check above reads its
        // last row, y = 699.
        EXPECT_TRUE(isRed(L + W + 1, T + H / 2));  // right
        EXPECT_FALSE(isRed(L + W / 2, T + 1));     // inside: the cell
        // x = 498 is the last column of tile 3, so the frame must not reach into the neighbouring
        // cell.
        EXPECT_FALSE(isRed(L - 3, T + H / 2));
        EXPECT_FALSE(isRed(c1.Left + c1.Width / 2, c1.Top - 1));  // no frame round cell 1
        view.cmdClose_Click();
    }
    decoder.reset();
    cells.clear();
    // The form goes last, because the cells wrap controls that live on it.
    form->Unload();
}

}  // namespace
