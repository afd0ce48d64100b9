// Opening a viewer window, its display modes, the series menu, showing an
// image in a cell, switching series and closing, on fake cells whose
// handles are counted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "viewer_support.h"
#include "orvoview/viewer/engine/frmView.h"
#include "support/FakeCell.h"
#include "support/FakeViewerControls.h"
#include "platform/forms/core/Strings.h"
#include "support/TempDir.h"

namespace {

using namespace viewer_test;
using orvo_test::FakeCell;
using orvo_test::FakeHandles;
using orvoview::clsImages;
using orvoview::kFtAvi;
using orvoview::kFtDicom;
using orvoview::viewer::frmView;
using orvoview::viewer::ViewerParts;

// Files listed in the map report the modality given there and the rest report CT, so a test names
// only its exceptions, such as "/nm" as NM.
struct ModalityDecoder : orvo_test::FakeDecoder {
    using FakeDecoder::FakeDecoder;
    std::map<String, String> modalities;
    String GetModality2(const orvoview::clsImage& img) override {
        auto it = modalities.find(img.FileName);
        return it == modalities.end() ? String(u"CT") : it->second;
    }
};

// The window gets raw pointers to the cells, slider, timer, toolbar, menu, player and decoder held
// here. Members are destroyed in reverse order, so view must stay declared after them, and handles
// must stay before the decoder and the cells built on it. The settings go into the store in SetUp,
// before a test opens its window.
struct Window : ::testing::Test {
    MemorySettings store;
    FakeHandles handles;
    ModalityDecoder decoder{handles};
    std::vector<std::unique_ptr<FakeCell>> cells;
    orvo_test::FakeSlider slider;
    orvo_test::FakeTimer timer;
    orvo_test::FakeToolbar toolbar;
    orvo_test::FakeMenu menu;
    orvo_test::FakePlayer player;
    orvoview::clsExam exam;
    clsImages examImages;
    std::unique_ptr<frmView> view;
    int scratches = 0;

    // Every call makes four new cells and hands out only those. Cells of earlier windows stay in
    // the vector until the fixture ends. When the vector grows it moves the unique_ptrs and not
    // the cells, so pointers already given out stay valid.
    ViewerParts Parts(const String& mediaRoot = {}) {
        ViewerParts p;
        for (int i = 0; i < 4; ++i) {
            cells.push_back(std::make_unique<FakeCell>(handles));
            p.cells.push_back(cells.back().get());
        }
        p.decoder = &decoder;
        // The receiver owns the scratch cell, but its bitmaps count in the same handles as those
        // of the grid cells, so one left behind shows in the live count.
        p.makeScratch = [this] {
            ++scratches;
            return std::make_unique<FakeCell>(handles);
        };
        p.slider = &slider;
        p.cineTimer = &timer;
        p.toolbar = &toolbar;
        p.seriesMenu = &menu;
        p.player = &player;
        p.mediaRoot = mediaRoot;
        return p;
    }
    // An ImageSpec row reads id, series, frame count, file type, a field that is 0 throughout,
    // window width and centre, exam, file name. n picks the image to start on.
    void Open(const std::vector<ImageSpec>& images, int32_t n, bool multiExam = false, const String& root = {}) {
        Fill(examImages, images);
        // A file without an entry becomes a 512 x 512 CT image of 16 bits. A test that needs
        // another size sets decoder.files before calling Open, and that entry is kept. An empty
        // name gets no entry, so it stands for a missing file.
        for (const ImageSpec& s : images)
            if (*s.file && !decoder.files.count(s.file)) decoder.files[s.file] = {512, 512, 16, u"CT"};
        view = std::make_unique<frmView>(Parts(root));
        view->ShowMe(examImages, n, false, u"P", u"E", u"D", 0, -2, nullptr, multiExam, 0, u"", 0, exam, false);
    }
    // Cells count from 1, as in RefreshImage(image, cell). The cast to a reference throws if the
    // window holds another kind of cell.
    FakeCell& CellAt(int i) { return dynamic_cast<FakeCell&>(*view->Cell(i)); }
    // These windows open on one cell: the layout at opening is the grid's (its own tests).
    void SetUp() override {
        for (const char16_t* key : {u"NumViewsX", u"NumViewsY", u"CTNumViewsX", u"CTNumViewsY"}) store.Put(key, 1.0);
    }
    // Two tests end with view already reset and one with the window already closed, so the helper
    // must cope with a null pointer and with a second close.
    void TearDown() override { CloseAndExpectClean(view, cells, handles); }
};

TEST_F(Window, TheFirstImageDecidesTheMode) {
    struct Case {
        const char* name;
        std::vector<ImageSpec> images;
        int32_t n;
        const char* mode;
        int32_t focusId;
    };
    const std::vector<Case> cases = {
        {"CT slices: stack",
         {{1, 1, 1, kFtDicom, 0, 400, 40, 1, u"/a"}, {2, 1, 1, kFtDicom, 0, 400, 40, 1, u"/b"}},
         2,
         "stack",
         2},
        {"n 0: the first image", {{1, 1, 1, kFtDicom, 0, 400, 40, 1, u"/a"}}, 0, "stack", 1},
        {"multi-frame DICOM", {{1, 1, 12, kFtDicom, 0, 400, 40, 1, u"/mf"}}, 1, "multi", 1},
        {"nuclear medicine", {{1, 1, 12, kFtDicom, 0, 400, 40, 1, u"/nm"}}, 1, "nm", 1},
        {"video", {{1, 1, 100, kFtAvi, 0, 400, 40, 1, u"/v.avi"}}, 1, "video", 1},
        {"start image of another kind: focus 1",
         {{1, 1, 1, kFtDicom, 0, 400, 40, 1, u"/a"},
          {2, 2, 8, kFtDicom, 0, 400, 40, 1, u"/mf"},
          {3, 1, 1, kFtDicom, 0, 400, 40, 1, u"/b"}},
         1,
         "stack",
         1},
    };
    // Each pass closes and drops its window before the next one opens. Decoder entries stay from
    // pass to pass, so "/a" is registered just once.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "/nm" and "/mf" have the same 12 frames; only this modality separates the two cases.
        decoder.modalities[u"/nm"] = u"NM";
        examImages.Clear();
        Open(c.images, c.n);
        // The order of the questions matters: NM comes before MultiFrame, and MultiFrame before
        // Video. The 100-frame AVI can only give "video" if the window does not also report
        // multi-frame.
        const char* mode = view->NM() ? "nm" : view->MultiFrame() ? "multi" : view->Video() ? "video" : "stack";
        EXPECT_STREQ(mode, c.mode);
        // Focus is a position in the window's own list, so it goes through Item to reach the id
        // that the case expects.
        EXPECT_EQ(view->Images().Item(view->Focus())->ID(), c.focusId);
        view->cmdClose_Click();
        view.reset();
    }
}

TEST_F(Window, WithSeveralExamsNIsStillAPosition) {
    Open({{11, 1, 1, kFtDicom, 0, 400, 40, 1, u"/a"},
          {2, 1, 1, kFtDicom, 0, 400, 40, 2, u"/b"},
          {1, 2, 1, kFtDicom, 0, 400, 40, 2, u"/c"}},
         2, true);
    // Position 2 is image 2; read as an id, 2 would also be image 2, so position 3 shows the difference.
    view->cmdClose_Click();
    // ShowMe is called directly because examImages is already filled. No image has the id 3, so
    // only the position leads to the third row, whose id is 1.
    view = std::make_unique<frmView>(Parts());
    view->ShowMe(examImages, 3, false, u"", u"", u"", 0, -2, nullptr, true, 0, u"", 0, exam, false);
    EXPECT_EQ(view->Images().Item(view->Focus())->ID(), 1);
    // The tag holds the position in the list, 3, and not the image's id, 1.
    EXPECT_EQ(CellAt(1).Tag(), u"3");
}

TEST_F(Window, TheSeriesMenuOfTwoExams) {
    Open({{1, 1, 1, kFtDicom, 0, 400, 40, 1, u"/a"},
          {2, 1, 1, kFtDicom, 0, 400, 40, 1, u"/b"},
          {3, 2, 1, kFtDicom, 0, 400, 40, 1, u"/c"},
          {4, 1, 1, kFtDicom, 0, 400, 40, 2, u"/d"}},
         1, true);
    std::vector<std::pair<String, String>> got;
    for (const auto& [i, item] : menu.items) got.push_back({item.caption, item.tag});
    // Images 1 and 2 share a series and give one entry. A separator precedes each exam, the series
    // number starts again at 1 in exam 2, and the tag of an entry is its exam: "2: S2 E:E1"
    // carries "1".
    EXPECT_EQ(got, (std::vector<std::pair<String, String>>{{u"Show series in view", u""},
                                                           {u"-", u""},
                                                           {u"1: S1 E:E1", u"1"},
                                                           {u"2: S2 E:E1", u"1"},
                                                           {u"-", u""},
                                                           {u"1: S1 E:E2", u"2"}}));
}

TEST_F(Window, AStackImageIsDecodedOnceForTwoShowings) {
    Open({{1, 1, 1, kFtDicom, 0, 400, 40, 1, u"/a"}, {2, 1, 1, kFtDicom, 0, 300, 30, 1, u"/b"}}, 1);
    EXPECT_EQ(decoder.decodes, 1);
    const auto first = CellAt(1).BitmapHandle();
    // Image 2 takes over the only cell in use, which brings the count to 2. Image 1 then returns
    // with its old handle and its own width of 400, and the count stays at 2.
    view->RefreshImage(2, 1);
    view->RefreshImage(1, 1);
    EXPECT_EQ(decoder.decodes, 2);
    EXPECT_EQ(CellAt(1).BitmapHandle(), first);
    EXPECT_EQ(CellAt(1).Tag(), u"1");
    EXPECT_EQ(CellAt(1).ww, 400);
    // The same image in a second cell borrows the same bitmap.
    view->RefreshImage(1, 2);
    EXPECT_EQ(CellAt(2).BitmapHandle(), first);
    EXPECT_EQ(decoder.decodes, 2);
}

TEST_F(Window, MissingFilesShowTheNoPictureImage) {
    Open({{1, 1, 1, kFtDicom, 0, 400, 40, 1, u""}, {2, 1, 1, kFtDicom, 0, 400, 40, 1, u""}}, 1);
    // Both names are empty, so Open registered nothing. Clearing makes sure that no file can be
    // found whatever the rows say.
    decoder.files.clear();
    view->RefreshImage(2, 2);
    EXPECT_TRUE(CellAt(2).IsImage());
    EXPECT_EQ(CellAt(2).ImageWidth(), 64);
    // The record's window 400 / 40 is for the file's pixels: the no-picture image keeps its own.
    EXPECT_EQ(CellAt(2).ww, 0);
    EXPECT_EQ(CellAt(2).wc, 0);
    EXPECT_EQ(CellAt(2).lutType, 0);
    // Shown again from the cache, it still does.
    view->RefreshImage(2, 1);
    EXPECT_EQ(CellAt(1).ImageWidth(), 64);
    EXPECT_EQ(CellAt(1).ww, 0);
}

TEST_F(Window, StackToolKeepsTheWindowInsideTheSeries) {
    Open({{1, 1, 1, kFtDicom, 0, 400, 40, 1, u"/a"},
          {2, 1, 1, kFtDicom, 0, 300, 30, 1, u"/b"},
          {3, 2, 1, kFtDicom, 0, 200, 20, 1, u"/c"}},
         1);
    FakeCell& c = CellAt(1);
    // No record has the width 1000, so the later checks can tell the user's window from one taken
    // out of an image.
    c.SetWindowWidthCenter(1000, 500);
    c.tool = plkToolStack;
    view->RefreshImage(2, 1);
    EXPECT_EQ(c.ww, 1000);  // same series, same bit count: the user's window stays
    view->RefreshImage(3, 1);
    EXPECT_EQ(c.ww, 200);  // another series: its own window
    c.tool = 1;
    c.SetWindowWidthCenter(900, 90);
    view->RefreshImage(1, 1);
    EXPECT_EQ(c.ww, 400);  // another tool: the image's window
}

TEST_F(Window, ANewCellTakesTheViewOfTheFirstCellOfItsSeries) {
    Open({{1, 1, 1, kFtDicom, 0, 400, 40, 1, u"/a"},
          {2, 2, 1, kFtDicom, 0, 300, 30, 1, u"/b"},
          {3, 2, 1, kFtDicom, 0, 200, 20, 1, u"/c"}},
         1);
    view->RefreshImage(2, 2);  // cell 2: series 2, template is cell 1 (no cell of series 2 yet)
    CellAt(2).zoom = 3;
    CellAt(2).panX = 7;
    CellAt(2).tool = 5;
    // A decoy: had cell 3 copied from cell 1 instead of cell 2, its zoom would be 2.
    CellAt(1).zoom = 2;
    view->RefreshImage(3, 3);  // cell 3: series 2, template cell 2
    EXPECT_EQ(CellAt(3).zoom, 3);
    EXPECT_EQ(CellAt(3).panX, 7);
    EXPECT_EQ(CellAt(3).tool, 5);
    // Image 1 is of the series in cell 1, whose zoom is 2, so a zoom still at 3 shows that nothing
    // was copied again.
    view->RefreshImage(1, 3);  // a cell that already showed an image keeps its own
    EXPECT_EQ(CellAt(3).zoom, 3);
}

TEST_F(Window, TextSizeFollowsTheImageHeight) {
    // The size is 2 percent of the height, but never below that of 512 rows: 1024 gives 20.48,
    // while 256 would give 5.12 and gets 10.24. The width stays 256 throughout, so the height
    // alone decides.
    for (const auto& [height, points] : {std::pair{256, 10.24}, {512, 10.24}, {1024, 20.48}, {2048, 40.96}}) {
        examImages.Clear();
        // Set before Open, which would otherwise register the file with 512 rows.
        decoder.files[u"/h"] = {256, height, 16, u"CT"};
        Open({{1, 1, 1, kFtDicom, 0, 400, 40, 1, u"/h"}}, 1);
        EXPECT_DOUBLE_EQ(CellAt(1).fontSize, points) << height;
        view->cmdClose_Click();
        view.reset();
    }
}

TEST_F(Window, MultiFrameImagesAndTheirFrames) {
    decoder.files[u"/mf1"] = {256, 256, 8, u"US"};
    decoder.files[u"/mf2"] = {128, 128, 8, u"US"};
    auto& decoderView = dynamic_cast<FakeCell&>(decoder.View());
    decoderView.attributeValues[{0x00280008, 0}] = 5.0;  // the file holds 5 frames
    Open({{1, 1, 30, kFtDicom, 0, 400, 40, 1, u"/mf1"}, {2, 1, 4, kFtDicom, 0, 400, 40, 1, u"/mf2"}}, 1);
    EXPECT_TRUE(view->MultiFrame());
    EXPECT_EQ(view->Images().Item(1)->NOF, 5);  // the exam file's 30 cut to the file's 5
    EXPECT_EQ(view->Cache().Count(), 5);
    EXPECT_EQ(slider.max, 5);
    EXPECT_EQ(view->Cache().LoanOf(CellAt(1)), -1);  // the cell shows its own load
    // The slider shows cached frame 1 ...
    view->Cache().ReturnLoan(CellAt(1));
    CellAt(1).Clear();
    view->Cache().Lend(CellAt(1), 1);
    // ... then image B: the frame comes back before the cache is cleared.
    view->RefreshImage(2, 1);
    EXPECT_EQ(view->Cache().Count(), 4);
    EXPECT_EQ(CellAt(1).ImageWidth(), 128);
}

TEST_F(Window, ShowSeriesOfAnotherKindRebuildsTheList) {
    Open({{1, 1, 1, kFtDicom, 0, 400, 40, 1, u"/a"},
          {2, 1, 1, kFtDicom, 0, 400, 40, 1, u"/b"},
          {3, 2, 6, kFtDicom, 0, 400, 40, 1, u"/mf"}},
         1);
    EXPECT_FALSE(view->MultiFrame());
    view->ShowSeries(1, 0);  // in the list: only moves
    EXPECT_EQ(Ids(view->Images()), (std::vector<int32_t>{1, 2}));
    // Switched on by hand to stand for a running cine, so the next call has something to stop.
    timer.enabled = true;
    view->ShowSeries(9, 0);  // in no list: the cine stops, nothing else
    EXPECT_FALSE(timer.enabled);
    EXPECT_EQ(Ids(view->Images()), (std::vector<int32_t>{1, 2}));
    // Series 2 is multi-frame and was left out of the stack's list, so the list is built anew from
    // the exam's images and holds image 3 alone. Its tag below is 1, the new position.
    view->ShowSeries(2, 0);
    EXPECT_TRUE(view->MultiFrame());
    EXPECT_EQ(Ids(view->Images()), (std::vector<int32_t>{3}));
    EXPECT_EQ(CellAt(1).Tag(), u"1");
}

TEST_F(Window, AVideoPlaysOnlyFromACheckedLocalPath) {
    orvo_test::TempDir cd("orvo-viewer-cd");
    const auto file = cd / "clip.avi";
    std::ofstream(file) << "x";
    const String inside = orvo::forms::FromUtf8(file.string());
    const String root = orvo::forms::FromUtf8(cd.path());
    // 50 frames in 4 seconds give the 12.5 frames per second expected below.
    player.seconds = 4;
    player.frames = 50;
    Open({{1, 1, 50, kFtAvi, 0, 400, 40, 1, inside.c_str()}}, 1, false, root);
    EXPECT_TRUE(view->Video());
    EXPECT_EQ(player.opened, inside);
    EXPECT_DOUBLE_EQ(view->VideoFPS(), 12.5);
    EXPECT_EQ(player.position, 0);
    EXPECT_TRUE(toolbar.enabled[39]);
    for (const char16_t* bad :
         {u"http://example.org/clip.avi", u"concat:/a|/b", u"clip.avi", u"/etc/hostname", u"/nonexistent/clip.avi"}) {
        // The accepted video left its path here, so it must go before each refused name is tried.
        player.opened.clear();
        view->Images().Item(1)->FileName = bad;
        view->RefreshImage(1, 0);
        EXPECT_TRUE(player.opened.empty()) << orvo::forms::ToUtf8(bad);
        EXPECT_FALSE(toolbar.enabled[39]);
    }
}

TEST_F(Window, ClosingStoresTheSettingsAndFreesEveryBitmap) {
    Open({{1, 1, 1, kFtDicom, 0, 400, 40, 1, u"/a"}, {2, 1, 1, kFtDicom, 0, 400, 40, 1, u"/b"}}, 1);
    // A second cell with another image, so that closing has more than one bitmap to free.
    view->RefreshImage(2, 2);
    EXPECT_GT(handles.Live(FakeHandles::kBitmap), 0);
    view->cmdClose_Click();
    EXPECT_FALSE(view->pVisible);
    EXPECT_TRUE(store.Stored(u"CTFPS").has_value());
    // Cells, cache and decoder hold only the decoder's last image's nothing: all freed.
    EXPECT_EQ(handles.Live(FakeHandles::kBitmap), 0);
    EXPECT_EQ(view->Cache().Count(), 0);
}

}  // namespace

namespace {

TEST_F(Window, TheCacheLimitComesFromTheSettingsAndEvictsOldSlices) {
    store.Put(u"CacheLimitMB", 1.0);
    Open({{1, 1, 1, kFtDicom, 0, 400, 40, 1, u"/a"},
          {2, 1, 1, kFtDicom, 0, 400, 40, 1, u"/b"},
          {3, 1, 1, kFtDicom, 0, 400, 40, 1, u"/c"}},
         1);
    // One slice takes 512 x 512 x 2 = 524,288 bytes, so two fill the limit of 1,048,576 exactly.
    EXPECT_EQ(view->Cache().LimitBytes(), 1 << 20);
    // 512 x 512 x 2 bytes: two slices fit, the third evicts the one no cell shows.
    view->RefreshImage(2, 2);
    // Image 3 replaces image 2 in cell 2. Image 1 is older but still on show in cell 1, so image 2
    // has to go. Its entry stays in the cache with a handle of 0.
    view->RefreshImage(3, 2);
    EXPECT_NE(view->Cache().Item(1).hBitmap, 0);  // shown in cell 1
    EXPECT_EQ(view->Cache().Item(2).hBitmap, 0);  // evicted
    view->RefreshImage(2, 3);                     // decodes again when shown
    // One decode at opening, one each for images 2 and 3, and one more for image 2 after its
    // eviction.
    EXPECT_EQ(decoder.decodes, 4);
}

}  // namespace
