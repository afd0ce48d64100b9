// Processed and reloaded images on fake cells whose handles are counted: an
// operation in one of two cells that show the same image, the same-image
// refresh, a failing operation, reloads (also of a vanished file), the
// replay entries ChangeActive, SliderVal, SetRoi and ImageResize.
#include "orvoview/viewer/engine/ViewerCine.h"
#include "display_support.h"

namespace {

using namespace display_test;

struct Processed : ::testing::Test {
    MemorySettings store;
    FakeHandles handles;
    std::unique_ptr<Engine> e;
    void SetUp() override {
        e = std::make_unique<Engine>(handles, nullptr, FourImages());
        e->view->RefreshImage(1, 2);  // cells 1 and 2 show image 1
        e->Cell(1).ww = 500;
        e->Cell(2).ww = 222;
    }
    void TearDown() override {
        e.reset();
        ExpectClean(handles);
    }
    // Every cell shows a live bitmap; none is the given dead one.
    void ExpectCellsLive() {
        for (int i = 1; i <= 4; ++i) {
            const auto h = e->Cell(i).BitmapHandle();
            if (h) {
                EXPECT_TRUE(handles.Alive(h)) << "cell " << i << " shows a deleted bitmap";
            }
        }
    }
    int32_t Width(int i) { return e->Cell(i).ImageWidth(); }
};

TEST_F(Processed, AnOperationInOneOfTwoCellsReachesBothAndFreesNothingTwice) {
    for (int option : {kAll, kSelected}) {
        SCOPED_TRACE(option);
        e->options.selected = option;
        const auto original = e->Cell(1).BitmapHandle();
        ASSERT_EQ(original, e->Cell(2).BitmapHandle());
        std::vector<int32_t> done;
        const int deletedBefore = handles.Deleted(FakeHandles::kBitmap);
        e->Display().ProcessCellImage(
            1, [&](orvoview::viewer::ICell& c) { dynamic_cast<FakeCell&>(c).ReplaceBitmap(32 + option, 32); }, false,
            done);
        EXPECT_FALSE(handles.Alive(original));
        EXPECT_EQ(handles.Deleted(FakeHandles::kBitmap), deletedBefore + 1) << "only the operation deleted";
        EXPECT_EQ(Width(1), 32 + option);
        EXPECT_EQ(Width(2), 32 + option);
        EXPECT_EQ(e->Cell(1).BitmapHandle(), e->view->Cache().Item(1).hBitmap);
        EXPECT_EQ(e->Cell(2).BitmapHandle(), e->view->Cache().Item(1).hBitmap);
        EXPECT_EQ(e->Cell(2).ww, option == kSelected ? 222 : 500) << "the window the other cell keeps";
        EXPECT_EQ(done, std::vector<int32_t>{2});
        EXPECT_TRUE(e->Record(1).DirtyImage);
        EXPECT_EQ(Width(3), 64);
        ExpectCellsLive();
        e->Cell(2).ww = 222;
    }
    EXPECT_TRUE(orvoview::viewer::ViewerDisplay::IsNotInList({3, 4}, 2));
    EXPECT_FALSE(orvoview::viewer::ViewerDisplay::IsNotInList({3, 2}, 2));
}

TEST_F(Processed, TheGridsTwoStepsAndAFailingOperationLeaveNoDeadHandle) {
    // As the filter action calls them: the store, then the same-image refresh.
    e->Cell(1).ReplaceBitmap(40, 40);
    e->Display().StoreCellImageInCache(1, false);
    std::vector<int32_t> done;
    e->Display().RefreshSameImageCells(1, done);
    EXPECT_EQ(Width(2), 40);
    ExpectCellsLive();

    // An operation that replaces the bitmap and then fails: the new one is kept and shared.
    std::vector<int32_t> done2;
    EXPECT_THROW(e->Display().ProcessCellImage(
                     2,
                     [](orvoview::viewer::ICell& c) {
                         dynamic_cast<FakeCell&>(c).ReplaceBitmap(48, 48);
                         orvo::forms::Raise(380, u"VImage", u"Unable to apply filter on image");
                     },
                     false, done2),
                 orvo::forms::RuntimeError);
    EXPECT_EQ(Width(1), 48);
    ExpectCellsLive();
    // One that fails before it changes anything leaves both cells as they were.
    e->Cell(1).failFilter = true;
    std::vector<int32_t> done3;
    EXPECT_THROW(e->Display().ProcessCellImage(
                     1, [](orvoview::viewer::ICell& c) { c.Filter(3); }, false, done3),
                 orvo::forms::RuntimeError);
    EXPECT_EQ(Width(2), 48);
    ExpectCellsLive();
    // An empty cell stores nothing, and no other empty cell counts as showing its image.
    e->view->ClearView(4, false);
    e->view->ClearView(3, false);
    EXPECT_NO_THROW(e->Display().StoreCellImageInCache(4, false));
    std::vector<int32_t> none;
    e->Display().RefreshSameImageCells(4, none);
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(e->Cell(3).IsImage());
}

TEST_F(Processed, ReloadReadsTheFileAgainAndFreesTheProcessedBitmapOnce) {
    std::vector<int32_t> done;
    e->Display().ProcessCellImage(
        1, [](orvoview::viewer::ICell& c) { dynamic_cast<FakeCell&>(c).ReplaceBitmap(32, 32); }, false, done);
    const auto processed = e->Cell(1).BitmapHandle();
    e->Record(1).TempWW = 1234;
    e->Record(1).DirtyOverlay = true;  // the exam's objects come back
    e->exam.Item(1)->Overlay = std::vector<uint8_t>{5};
    e->options.selected = kSelected;
    e->Display().ChangeActive(1);
    e->Display().ReloadAllImages(0);
    EXPECT_FALSE(handles.Alive(processed));
    EXPECT_EQ(Width(1), 64);
    EXPECT_EQ(Width(2), 64) << "the other cell of the image gets the fresh bitmap";
    EXPECT_FALSE(e->Record(1).DirtyImage);
    EXPECT_EQ(e->Cell(1).ww, 400) << "Selected: the record's stored window went back to its default";
    EXPECT_EQ(e->Cell(1).objects, (std::vector<uint8_t>{5}));
    EXPECT_FALSE(e->Record(1).DirtyOverlay);
    ExpectCellsLive();

    // Unprocessed: no new bitmap; the display sharpening goes, the stored window comes back.
    const auto same = e->Cell(3).BitmapHandle();
    e->Cell(3).sharpness = 2;
    e->Cell(3).ww = 9;
    e->Display().ReloadImage(3);
    EXPECT_EQ(e->Cell(3).BitmapHandle(), same);
    EXPECT_EQ(e->Cell(3).sharpness, 0);
    EXPECT_EQ(e->Cell(3).ww, 400);

    // The file vanished (the CD was taken out): the no-picture image, nothing freed twice.
    e->Display().ProcessCellImage(
        3, [](orvoview::viewer::ICell& c) { dynamic_cast<FakeCell&>(c).ReplaceBitmap(16, 16); }, false, done);
    const auto processed3 = e->Cell(3).BitmapHandle();
    e->decoder.files.erase(u"c");
    e->options.selected = kSeries;
    e->Display().ReloadAllImages(2);
    EXPECT_FALSE(handles.Alive(processed3));
    EXPECT_TRUE(e->Cell(3).IsImage());
    EXPECT_EQ(e->Cell(3).ImageBitCount(), 24) << "the no-picture image";
    EXPECT_FALSE(e->Record(3).DirtyImage);
    ExpectCellsLive();
}

TEST_F(Processed, ReplayEntries) {
    // ChangeActive: the same cell does nothing; an empty cell moves the frame only.
    e->view->ClearView(4, false);
    e->slider.value = 77;
    e->Display().ChangeActive(4);
    EXPECT_EQ(e->view->ActiveCell(), 4);
    EXPECT_TRUE(e->Cell(4).selectionVisible);
    EXPECT_EQ(e->slider.value, 77);
    e->Display().ChangeActive(3);
    EXPECT_FALSE(e->Cell(4).selectionVisible);
    EXPECT_EQ(e->slider.value, 3) << "SliderVal shows the cell's image";
    EXPECT_THROW(e->Display().ChangeActive(9), orvo::forms::RuntimeError);
    EXPECT_EQ(e->view->ActiveCell(), 3);
    e->Display().SliderVal(1);  // not the active cell
    EXPECT_EQ(e->slider.value, 3);

    using orvoview::viewer::PropertyValue;
    e->Display().SetRoi(3, 1.0, String(u"2"), 30.5, 40.0);
    const auto roi = e->Cell(3).roi;
    EXPECT_EQ(roi.Left, 1);
    EXPECT_EQ(roi.Top, 2);
    EXPECT_EQ(roi.Right, 30);
    EXPECT_THROW(e->Display().SetRoi(3, String(u"x"), 0.0, 0.0, 0.0), orvo::forms::RuntimeError);

    // ImageResize: the cell's resample and the cache step; the fake's resample keeps the bitmap.
    e->Display().ImageResize(1, 10.0, 10.0, -1.0, 2.0);
    EXPECT_TRUE(e->Record(1).DirtyImage);
    ExpectCellsLive();
}

TEST(ProcessedMultiFrame, TheProcessedFrameGoesToTheSlidersEntryAndTheListStaysWithTheCell) {
    MemorySettings store;
    FakeHandles handles;
    {
        Engine e(handles, nullptr, {{1, 1, 3, orvoview::kFtDicom, false, 400, 40, 1, u"m"}});
        ASSERT_TRUE(e.view->MultiFrame());
        FakeCell& cell = e.Cell(1);
        const auto list = cell.AttributesHandle();
        ASSERT_NE(list, 0);
        e.slider.value = 2;
        std::vector<int32_t> done;
        e.Display().ProcessCellImage(
            1, [](orvoview::viewer::ICell& c) { dynamic_cast<FakeCell&>(c).ReplaceBitmap(20, 20); }, false, done);
        EXPECT_EQ(e.view->Cache().Item(2).hBitmap, cell.BitmapHandle());
        EXPECT_EQ(e.view->Cache().Item(2).hAttributes, 0);
        EXPECT_EQ(cell.AttributesHandle(), list) << "the file's list stays with the cell";
        EXPECT_TRUE(handles.Alive(list));
        EXPECT_TRUE(e.Record(1).DirtyImage);
        EXPECT_TRUE(done.empty());
    }
    ExpectClean(handles);
}

// The slider can stand where no frame is (its Min is 0), and the cell then
// keeps the frame it shows: an operation there belongs to that frame, whose
// entry takes the new bitmap in place of the one the operation deleted.
TEST(ProcessedMultiFrame, AnOperationWithTheSliderOffTheFramesGoesToTheFrameTheCellShows) {
    MemorySettings store;
    FakeHandles handles;
    {
        Engine e(handles, nullptr, {{1, 1, 3, orvoview::kFtDicom, false, 400, 40, 1, u"m"}});
        ASSERT_TRUE(e.view->MultiFrame());
        FakeCell& cell = e.Cell(1);
        e.slider.value = 2;
        e.view->Cine().Slider1_Scroll();
        const auto frame2 = cell.BitmapHandle();
        ASSERT_EQ(frame2, e.view->Cache().Item(2).hBitmap);
        e.slider.value = 0;
        e.view->Cine().Slider1_Scroll();
        ASSERT_EQ(cell.BitmapHandle(), frame2) << "no frame 0: the cell keeps frame 2";

        std::vector<int32_t> done;
        EXPECT_NO_THROW(e.Display().ProcessCellImage(
            1, [](orvoview::viewer::ICell& c) { dynamic_cast<FakeCell&>(c).ReplaceBitmap(22, 33); }, false, done));
        EXPECT_FALSE(handles.Alive(frame2));
        EXPECT_EQ(e.view->Cache().Item(2).hBitmap, cell.BitmapHandle());
        EXPECT_TRUE(e.Record(1).DirtyImage);
        for (int32_t i = 1; i <= e.view->Cache().Count(); ++i) {
            if (const auto h = e.view->Cache().Item(i).hBitmap) {
                EXPECT_TRUE(handles.Alive(h)) << "entry " << i;
            }
        }
        EXPECT_NO_THROW(e.view->StopAndClearView());
    }
    ExpectClean(handles);
}

}  // namespace
