// The viewer window's albums on real controls: the adapter keeps its own
// copy of the view's list and takes the engine's list again when the engine
// replaced it (the old one is gone by then), and a real viewer window puts
// its image album in the column beside the cells, where a pressed thumbnail
// shows that image and the shown marks follow the cells.
#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "orvoview/controls/VAlbum.h"
#include "orvoview/core/clsUser.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/core/mdlStrings.h"
#include "orvoview/viewer/engine/OleValues.h"
#include "orvoview/viewer/engine/ViewerGrid.h"
#include "orvoview/viewer/engine/viewer_support.h"
#include "RealViewerTest.h"
#include "orvoview/viewer/form/ViewerAlbums.h"
#include "orvoview/viewer/form/frmViewer.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Form.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/Conversion.h"
#include "support/KivraScope.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace orvo::forms;
using orvoview::clsImage;
using orvoview::clsImages;
using orvoview::VAlbum;
using orvoview::viewer::PixelRect;
using orvoview::viewer::ViewerAlbum;
namespace ole = orvoview::viewer::ole;

const fs::path kCt = viewer_test::kCtSmall;

void Settle(int rounds = 10) {
    for (int i = 0; i < rounds; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

class frmAlbumHost : public Form {
public:
    frmAlbumHost()
        : Form(FormDesign{u"frmAlbumHost",
                          6000,
                          7000,
                          {{u"ScaleMode", vbPixels}},
                          {{u"VAlbum1", &Make<VAlbum>, -1, 15, 15, 178 * 15, 300 * 15, {}, {}}}}) {}
    Ctl<VAlbum> VAlbum1{this, u"VAlbum1"};
};

// n records from firstId; with frames, the frames 1..n of the image firstId (a nuclear-medicine view).
std::unique_ptr<clsImages> List(int n, int firstId, bool frames = false) {
    auto list = std::make_unique<clsImages>();
    for (int i = 0; i < n; ++i) {
        clsImage img;
        img.SetID(frames ? firstId : firstId + i);
        if (frames) img.CurrentFrame = i + 1;
        img.SeriesNumber = 1;
        list->Add(img);
    }
    return list;
}

std::vector<int32_t> Marked(const clsImages& list) {
    std::vector<int32_t> out;
    for (int32_t i = 1; i <= list.Count(); ++i)
        if (list.Item(i)->Show) out.push_back(i);
    return out;
}

class ViewerAlbumAdapter : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kivra.Registered()) GTEST_SKIP() << orvo_test::KivraScope::kNotBuilt;
        host = New<frmAlbumHost>();
        host->Show();
        VAlbum& album = *host->VAlbum1;
        PropertyBag design;
        design.WriteProperty(u"Readonly", true, false);
        album.ReadProperties(design);
        adapter = std::make_unique<ViewerAlbum>(album, [this]() -> const clsImages* { return view.get(); });
    }
    void TearDown() override {
        if (adapter) adapter->Release();
        adapter.reset();
        if (host) host->Unload();
        host.reset();
    }
    orvo_test::KivraScope kivra;
    std::shared_ptr<frmAlbumHost> host;
    std::unique_ptr<clsImages> view;
    std::unique_ptr<ViewerAlbum> adapter;
};

TEST_F(ViewerAlbumAdapter, ShowsItsOwnCopyAndTakesTheEnginesListAgainWhenItWasReplaced) {
    view = List(5, 100);
    EXPECT_EQ(adapter->Shown(), nullptr);
    adapter->MarkShown({1});  // before the engine gave a list: nothing to follow, nothing breaks
    EXPECT_EQ(adapter->Shown(), nullptr);

    adapter->SetImagesCollection(view.get());
    ASSERT_NE(adapter->Shown(), nullptr);
    EXPECT_NE(adapter->Shown(), view.get());
    EXPECT_EQ(adapter->Shown()->Count(), 5);
    adapter->MarkShown({2, 4, 9, 0});  // positions outside the list are passed over
    EXPECT_EQ(Marked(*adapter->Shown()), (std::vector<int32_t>{2, 4}));
    EXPECT_TRUE(Marked(*view).empty()) << "the engine's records keep their own state";
    adapter->MarkShown({3});
    EXPECT_EQ(Marked(*adapter->Shown()), (std::vector<int32_t>{3}));

    adapter->SelectOneImage(4);
    EXPECT_EQ(adapter->Focus(), 4);
    adapter->SelectOneImage(6);  // beyond the list: ignored
    EXPECT_EQ(adapter->Focus(), 4);

    // The engine switches to a series of another kind: its old list is freed.
    view = List(3, 200);
    adapter->MarkShown({1});
    ASSERT_EQ(adapter->Shown()->Count(), 3);
    EXPECT_EQ(adapter->Shown()->Item(1)->ID(), 200);
    EXPECT_EQ(Marked(*adapter->Shown()), (std::vector<int32_t>{1}));
    EXPECT_EQ(host->VAlbum1->ImagesCollection().get(), adapter->Shown());
    // The same records again are not fed again (the thumbnails made stay).
    const clsImages* shown = adapter->Shown();
    adapter->SelectOneImage(2);
    EXPECT_EQ(adapter->Shown(), shown);
    EXPECT_EQ(adapter->Focus(), 2);

    // The same image as frames: other records, taken again.
    view = List(3, 200, true);
    adapter->ShowFocus();
    ASSERT_EQ(adapter->Shown()->Count(), 3);
    EXPECT_EQ(adapter->Shown()->Item(2)->CurrentFrame, 2);

    adapter->Release();
    EXPECT_EQ(adapter->Shown(), nullptr);
    EXPECT_EQ(host->VAlbum1->ImagesCollection()->Count(), 0);
}

TEST_F(ViewerAlbumAdapter, PlacesInPixelsAndPassesTheLayoutCallsToTheAlbum) {
    adapter->Move({3, 7, 160, 240});
    EXPECT_EQ(adapter->Rect(), (PixelRect{3, 7, 160, 240}));
    adapter->Move({0, 0, 0, -5});  // never below one pixel
    EXPECT_EQ(adapter->Rect(), (PixelRect{0, 0, 1, 1}));
    adapter->Move({0, 0, 178, 300});
    adapter->SetTSize(4, 1000, true);
    EXPECT_EQ(adapter->THeight(), 512);
    adapter->SetTSize(72, 54, true);
    EXPECT_EQ(adapter->THeight(), 54);
    int32_t x = 0, y = 0;
    adapter->GetXY(x, y, 60, 45);  // two columns of 60 beside the bar, six rows of 45
    EXPECT_EQ(x, 2);
    EXPECT_GE(y, 5);
    adapter->SetNotShowDifrentSeries(true);
    EXPECT_TRUE(host->VAlbum1->NotShowDifrentSeries);
    adapter->SetTDistance(4);
    EXPECT_EQ(host->VAlbum1->TDistance(), 4);
}

// Held, the album's moves and settings lay nothing out; the size that ends the
// hold lays the cells out once, where the same steps one by one put them.
TEST_F(ViewerAlbumAdapter, AHeldLayoutEndsWhereTheStepsOneByOneEnd) {
    VAlbum& album = *host->VAlbum1;
    auto visibleCells = [&] {
        std::vector<std::vector<long>> out;
        for (int n = 1; n <= album.CellsMade(); ++n)
            if (OleControl* c = album.vImg(n); c && c->Visible())
                out.push_back({n, std::lround(c->Left()), std::lround(c->Top()), std::lround(c->Width()),
                               std::lround(c->Height())});
        return out;
    };
    auto steps = [&](const PixelRect& r, int gap, int tw, int th, bool hold) {
        if (hold) adapter->HoldLayout(true);
        adapter->Move(r);
        adapter->SetTAppearance(0);
        adapter->SetTDistance(gap);
        if (hold) adapter->HoldLayout(false);
        adapter->SetTSize(tw, th, true);
    };
    steps({0, 0, 178, 300}, 4, 72, 54, false);
    const auto oneByOne = visibleCells();
    ASSERT_FALSE(oneByOne.empty());
    steps({0, 0, 120, 200}, 6, 30, 22, false);
    ASSERT_NE(visibleCells(), oneByOne);

    const auto before = visibleCells();
    const int made = album.CellsMade();
    adapter->HoldLayout(true);
    adapter->HoldLayout(true);  // holding again changes nothing
    adapter->Move({0, 0, 178, 300});
    adapter->SetTDistance(4);
    EXPECT_EQ(album.CellsMade(), made);
    EXPECT_EQ(visibleCells(), before);
    adapter->HoldLayout(false);
    adapter->SetTSize(72, 54, true);
    EXPECT_EQ(visibleCells(), oneByOne);

    // The album's own flag is the album's again after a hold.
    album.pNotResize = true;
    adapter->HoldLayout(true);
    adapter->HoldLayout(false);
    EXPECT_TRUE(album.pNotResize);
    album.pNotResize = false;
}

int32_t Position(orvoview::viewer::frmViewer& v, int i) {
    const String tag = v.CellControl(i).Tag();
    return tag.empty() ? 0 : int32_t(Val(tag));
}

// The album cell that shows image position n; 0 when none does.
int AlbumCellOf(VAlbum& album, int32_t n) {
    for (int u = 1; u <= album.Model().CellCount(); ++u)
        if (album.Model().TagOf(u) == n) return u;
    return 0;
}

class RealViewerAlbums : public viewer_test::RealViewerTest {
protected:
    void Open(int n, int perSeries) {
        RealViewerTest::Open(n, perSeries);
        Settle();
    }
};

TEST_F(RealViewerAlbums, TheImageAlbumStandsBesideTheCellsAndAPressedThumbnailShowsThatImage) {
    Open(6, 6);
    orvoview::viewer::frmViewer& v = *window;
    orvoview::viewer::frmViewerCommands& c = v.Commands();
    VAlbum& album = v.Get<VAlbum>(u"VAlbum1");
    ViewerAlbum* adapter = v.ImageAlbum();
    ASSERT_NE(adapter, nullptr);
    EXPECT_TRUE(album.Visible());
    ASSERT_NE(adapter->Shown(), nullptr);
    EXPECT_EQ(adapter->Shown()->Count(), 6);
    EXPECT_FALSE(v.Get<VAlbum>(u"VAlbum2").Visible()) << "one series: no series album";

    // The column: the album from one pixel below the top down to the side panel, right of the cells.
    const PixelRect a = adapter->Rect();
    const Control& side = v.Get<Control>(u"VPanel1", 7);
    const int32_t W = int32_t(v.ScaleWidth()), H = int32_t(v.ScaleHeight());
    const int32_t Pw = int32_t(std::lround(side.Width())), Ph = int32_t(std::lround(side.Height()));
    EXPECT_EQ(a, (PixelRect{W - Pw + 1, 1, Pw - 2, H - Ph - 1}));
    EXPECT_EQ(int32_t(std::lround(side.Left())), W - Pw);
    EXPECT_EQ(int32_t(std::lround(side.Top())), H - Ph);
    const PixelRect cell = c.Grid().CellRect(1);
    EXPECT_LE(cell.Left + cell.Width, a.Left);
    EXPECT_EQ(album.TBegin, 5);
    EXPECT_EQ(album.TDistance(), 6) << "one series without the series album: gap 6";

    // 2 x 2: the first four images shown and marked, the first focused.
    v.PressButton(3);
    Settle(3);
    EXPECT_EQ(Marked(*adapter->Shown()), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(adapter->Focus(), Position(v, c.ActiveCell()));

    // One page on: images 5 and 6 in the first two cells, and only their marks.
    c.Grid().cmdMove_Click(0);
    Settle(3);
    EXPECT_EQ(Position(v, 1), 5);
    EXPECT_EQ(Marked(*adapter->Shown()), (std::vector<int32_t>{5, 6}));

    // A press on thumbnail 1 shows image 1 in the active cell; the marks follow.
    const int u = AlbumCellOf(album, 1);
    ASSERT_GT(u, 0);
    album.Model().CellMouseDown(u, 1, 0);
    Settle(3);
    EXPECT_EQ(Position(v, c.ActiveCell()), 1);
    EXPECT_EQ(adapter->Focus(), 1);
    std::vector<int32_t> shown;
    for (int i = 1; i <= 4; ++i)
        if (Position(v, i) > 0) shown.push_back(Position(v, i));
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(Marked(*adapter->Shown()), shown);
    EXPECT_EQ(shown.front(), 1);

    // A wider window: the column, its album and the side panel keep to the right edge.
    v.Move(v.Left(), v.Top(), v.Width() + 200 * orvo::forms::Screen().TwipsPerPixelX(), v.Height());
    Settle(3);
    const int32_t W2 = int32_t(v.ScaleWidth());
    ASSERT_GT(W2, W);
    EXPECT_EQ(adapter->Rect().Left, W2 - Pw + 1);
    EXPECT_EQ(int32_t(std::lround(side.Left())), W2 - Pw);
    const PixelRect wide = c.Grid().CellRect(1);
    EXPECT_LE(wide.Left + 2 * wide.Width, W2 - Pw) << "the cells take the new width";
}

TEST_F(RealViewerAlbums, SeveralSeriesPutTheSeriesAlbumAboveTheImageAlbumAndItsPressSwitchesSeries) {
    Open(24, 8);  // more than 20 images of 3 series: the series album is used
    orvoview::viewer::frmViewer& v = *window;
    orvoview::viewer::frmViewerCommands& c = v.Commands();
    ASSERT_TRUE(c.SeriesAlbum());
    VAlbum& seriesAlbum = v.Get<VAlbum>(u"VAlbum2");
    VAlbum& imageAlbum = v.Get<VAlbum>(u"VAlbum1");
    ViewerAlbum* series = v.SeriesAlbum();
    ViewerAlbum* images = v.ImageAlbum();
    ASSERT_NE(series, nullptr);
    EXPECT_TRUE(seriesAlbum.Visible());
    EXPECT_EQ(seriesAlbum.TBegin, 5);
    EXPECT_TRUE(seriesAlbum.NotShowDifrentSeries);
    ASSERT_NE(series->Shown(), nullptr);
    ASSERT_EQ(series->Shown()->Count(), 3);
    for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(series->Shown()->Item(i)->SeriesNumber, i);

    // The series album on top, sized for its rows; the image album right below it.
    const PixelRect s = series->Rect(), a = images->Rect();
    const int32_t TD = 5, rows = s.Height > 0 ? (s.Height - 2 * 5 + TD) / (TD + seriesAlbum.THeight()) : 0;
    EXPECT_EQ(s.Top, 1);
    EXPECT_EQ(s.Height, rows * (TD + seriesAlbum.THeight()) - TD + 10);
    EXPECT_GE(rows, 1);
    EXPECT_EQ(a.Top, s.Top + s.Height + 1);
    EXPECT_EQ(a.Left, s.Left);
    EXPECT_EQ(imageAlbum.TDistance(), 6) << "several series in the image album: gap 6 with brackets";
    EXPECT_FALSE(imageAlbum.NotShowDifrentSeries);

    // A press on series 3 shows its images; the image album's marks follow the cells.
    const int u = AlbumCellOf(seriesAlbum, 3);
    ASSERT_GT(u, 0);
    seriesAlbum.Model().CellMouseDown(u, 1, 0);
    Settle(3);
    const int32_t p = Position(v, c.ActiveCell());
    ASSERT_GT(p, 0);
    EXPECT_EQ(c.Images().Item(p)->SeriesNumber, 3);
    EXPECT_EQ(images->Focus(), p);
    std::vector<int32_t> shown;
    for (int i = 1; i <= c.mViewNumX * c.mViewNumY; ++i)
        if (Position(v, i) > 0) shown.push_back(Position(v, i));
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(Marked(*images->Shown()), shown);
    if (const char* shots = std::getenv("ORVO_SCREENSHOT_DIR"); shots && *shots) {
        Settle(20);
        const std::string cmd = "import -window root '" + std::string(shots) + "/viewer-series-album.png'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
}

}  // namespace
