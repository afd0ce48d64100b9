// The display part on the real imaging control (Kivra through COM,
// offscreen): two viewer windows in one registry showing pydicom's CT_small
// (16-bit) and its deflated 8-bit secondary capture; a window broadcast,
// the bar's range against pydicom's own reading, and an unsharp mask on two
// cells of one image that leaves no bitmap behind.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include "orvoview/viewer/engine/OleCell.h"
#include "platform/com/objbase.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/gdi_objects.h"
#include "support/HostedDecoder.h"
#include "support/KivraScope.h"
#include "support/TempDir.h"
#include "display_support.h"

namespace {

namespace fs = std::filesystem;
using namespace display_test;
using orvoview::viewer::OleCell;

const fs::path kFiles = "/usr/lib/python3/dist-packages/pydicom/data/test_files";
const fs::path kCt = kFiles / "CT_small.dcm";
const fs::path kSc8 = kFiles / "image_dfl.dcm";  // 8-bit secondary capture, deflated

// The lowest and highest stored value of CT_small with slope and intercept, as pydicom reads them.
bool PydicomRange(double& low, double& high) {
    const std::string cmd = "/usr/bin/python3 -c \"import array, pydicom; d = pydicom.dcmread('" + kCt.string() +
                            "'); a = array.array('h' if d.PixelRepresentation else 'H', d.PixelData); "
                            "s = float(d.get('RescaleSlope', 1)); i = float(d.get('RescaleIntercept', 0)); "
                            "print(min(a) * s + i, max(a) * s + i)\" 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return false;
    const int n = std::fscanf(p, "%lf %lf", &low, &high);
    return pclose(p) == 0 && n == 2;
}

// A viewer window on real cells: cells 1 and 3 show CT_small, cell 2 the 8-bit image.
struct RealEngine {
    explicit RealEngine(Registry& registry) {
        int32_t id = 1;
        for (const fs::path& f : {kCt, kSc8}) {
            orvoview::clsImage img;
            exam.Add(viewer_test::AsDicomFile(img, id++, 1, f, f == kCt ? 16 : 8));
        }
        ViewerParts p;
        for (int i = 0; i < 4; ++i) {
            cells.push_back(orvoview::viewer::MakeHostedCell());
            p.cells.push_back(cells.back().get());
        }
        decoder = orvo_test::MakeDecoder();
        p.decoder = decoder.get();
        p.makeScratch = [] { return std::unique_ptr<orvoview::viewer::ICell>(orvoview::viewer::MakeHostedCell()); };
        p.optAll = &options;
        p.grid = &grid;
        p.viewers = &registry;
        p.grayBar = &bar;
        p.levelCaption = &caption;
        view = std::make_unique<frmView>(p);
        registry.open.push_back({view.get(), {}, view.get()});
        view->ShowMe(exam, 1, false, u"P", u"E", u"D", 0, -2, nullptr, false, 0, u"", 0, header, false);
        view->mViewNumX = 2;
        view->mViewNumY = 2;
        view->RefreshImage(1, 1);
        view->RefreshImage(2, 2);
        view->RefreshImage(1, 3);
    }
    ~RealEngine() { view->cmdClose_Click(); }
    OleCell& Cell(int i) { return *cells[size_t(i - 1)]; }

    std::vector<std::unique_ptr<OleCell>> cells;
    std::unique_ptr<orvoview::viewer::IImageDecoder> decoder;
    Options options;
    orvoview::viewer::GridControls grid;
    Bar bar;
    FakeCaption caption;
    clsImages exam;
    orvoview::clsExam header;
    std::unique_ptr<frmView> view;
};

class RealDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(temp.Path() / "log");
        orvoview::SetLogFolder((temp.Path() / "log").string());
        if (!kivra.Registered()) GTEST_SKIP() << orvo_test::KivraScope::kNotBuilt;
        if (!fs::exists(kCt) || !fs::exists(kSc8)) GTEST_SKIP() << "pydicom's test files are not installed";
    }
    void TearDown() override { orvoview::SetLogFolder(""); }

    orvo_test::KivraScope kivra;  // first in, last out
    orvo_test::TempDir temp{"orvo-display-real"};
    MemorySettings store;
    ErrorBox box;
    Registry registry;
};

TEST_F(RealDisplay, WidthCenterWithAllSkipsThe8BitCellAndTheBarSpansPydicomsRange) {
    RealEngine a(registry), b(registry);
    ASSERT_TRUE(a.Cell(1).IsImage());
    ASSERT_EQ(a.Cell(1).ImageBitCount(), 16);
    ASSERT_EQ(a.Cell(2).ImageBitCount(), 8) << "the deflated secondary capture did not load";
    const float w8 = a.Cell(2).WindowWidth(), c8 = a.Cell(2).WindowCenter();

    a.options.selected = 0;  // All
    a.view->Display().GrayLevel_NewWindow(300.4f, 49.5f);
    for (RealEngine* e : {&a, &b})
        for (int i : {1, 3}) {
            EXPECT_EQ(e->Cell(i).WindowWidth(), 300.0f) << "cell " << i;
            EXPECT_EQ(e->Cell(i).WindowCenter(), 50.0f) << "cell " << i;
        }
    EXPECT_EQ(a.Cell(2).WindowWidth(), w8);
    EXPECT_EQ(a.Cell(2).WindowCenter(), c8);
    EXPECT_EQ(b.Cell(2).WindowWidth(), w8);
    EXPECT_EQ(a.caption.text, u"W: 300   C: 50");
    EXPECT_TRUE(box.shown.empty());

    // Changed drawing objects go into the record through the control's variant form.
    a.Cell(1).SetDirty(true);
    a.view->Display().StoreCellOverlay(1);
    EXPECT_TRUE(a.view->Images().Item(1)->DirtyOverlay);
    EXPECT_FALSE(a.Cell(1).Dirty());

    double low = 0, high = 0;
    if (!PydicomRange(low, high)) GTEST_SKIP() << "pydicom cannot be run";
    a.view->Images().Item(1)->TempWW = 0;
    a.view->Images().Item(1)->TempWC = 0;
    a.view->Display().ShowLevelWidth();
    EXPECT_EQ(a.bar.min, int32_t(std::lround(low)));
    EXPECT_EQ(a.bar.max, int32_t(std::lround(high)));
    EXPECT_EQ(a.bar.width, float(high - low + 1));
}

TEST_F(RealDisplay, UnsharpMaskOnTwoCellsOfOneImageThenCloseLeavesNoBitmap) {
    // The first control made sets up bitmaps of the process that stay; counting starts after it.
    orvoview::viewer::MakeHostedCell().reset();
    const size_t bitmapsAtStart = orvo::gdi::Bitmaps().live();
    {
        RealEngine a(registry);
        ASSERT_TRUE(a.Cell(3).IsImage());
        const auto before = a.view->Cache().Item(1).hBitmap;
        std::vector<int32_t> done;
        a.view->Display().ProcessCellImage(
            1,
            [](orvoview::viewer::ICell& c) {
                c.SetSharpness(0);
                c.FilterSharpen(16, 2.0, 0);
            },
            false, done);
        EXPECT_EQ(done, std::vector<int32_t>{3});
        const auto after = a.view->Cache().Item(1).hBitmap;
        EXPECT_NE(after, before) << "the filter gave the cell a new bitmap";
        EXPECT_EQ(GetObjectType(HGDIOBJ(uintptr_t(uint32_t(after)))), DWORD(OBJ_BITMAP));
        EXPECT_TRUE(a.view->Images().Item(1)->DirtyImage);
        // The second cell of the image shows the processed bitmap: its pixels paint.
        EXPECT_TRUE(a.Cell(3).IsImage());
        EXPECT_EQ(a.Cell(3).ImageWidth(), 128);

        // A second filter through the other cell, then a reload of the first.
        a.view->Display().ProcessCellImage(
            3, [](orvoview::viewer::ICell& c) { c.FilterSharpen(16, 1.0, 0); }, false, done);
        // The replay entry ImageResize: both cells of the image show the resampled one.
        a.view->Display().ImageResize(3, 64.0, 64.0, -1.0, 2.0);
        EXPECT_EQ(a.Cell(1).ImageWidth(), 64);
        EXPECT_EQ(a.Cell(3).ImageWidth(), 64);
        a.view->Display().ReloadImage(1);
        EXPECT_EQ(a.Cell(3).ImageWidth(), 128) << "the file's own size again";
        EXPECT_FALSE(a.view->Images().Item(1)->DirtyImage);
        EXPECT_TRUE(a.Cell(1).IsImage());
        EXPECT_TRUE(a.Cell(3).IsImage());
        EXPECT_TRUE(box.shown.empty());
    }
    EXPECT_EQ(orvo::gdi::Bitmaps().live(), bitmapsAtStart);
}

}  // namespace
