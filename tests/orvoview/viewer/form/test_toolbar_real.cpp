// The viewer window on the real imaging control (Kivra through COM) and the
// real media player: two windows on pydicom's CT_small and MR_small share the
// tool through the toolbar; a line width reaches every cell and the engine's
// actions share drawing objects through the form; a video view
// plays and stops a 2 s clip from ffmpeg, and a clip cut after its header
// gives the codec message with the play button released. With
// ORVO_SCREENSHOT_DIR set (under Xvfb) it also takes the screenshots.
#include <dlfcn.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "orvoview/controls/VGrayLevel.h"
#include "orvoview/core/frmUnvisible.h"
#include "orvoview/core/mdlClassTools.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/core/mdlStrings.h"
#include "orvoview/viewer/engine/viewer_support.h"
#include "orvoview/viewer/engine/ViewerDisplay.h"
#include "orvoview/viewer/engine/ViewerGrid.h"
#include "orvoview/viewer/engine/clsView.h"
#include "orvoview/viewer/form/ObjectEventsOleCell.h"
#include "orvoview/viewer/form/frmViewer.h"
#include "platform/com/objbase.h"
#include "platform/forms/MediaPlayer.h"
#include "platform/forms/SSRibbon.h"
#include "platform/forms/Screen.h"
#include "platform/forms/Timer.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/winreg.h"
#include "support/KivraScope.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using orvo::com::Variant;
using orvoview::clsImages;
using orvoview::viewer::frmViewer;

const fs::path kFiles = "/usr/lib/python3/dist-packages/pydicom/data/test_files";

struct Messages : orvoview::viewer::IMessages {
    std::vector<orvoview::String> shown;
    void ShowMessageBox(const orvoview::String& t, const orvoview::String&) override { shown.push_back(t); }
    void ShowError(long, const orvoview::String& d) override { shown.push_back(u"error " + d); }
};

int32_t Long(const Variant& v) {
    Variant d;
    if (FAILED(VariantChangeType(d.Put(), &v, 0, VT_I4))) return -1;
    return d.lVal;
}

void Pump(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        orvo::forms::DoEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

class RealViewer : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(temp.Path() / "registry");
        fs::create_directories(temp.Path() / "log");
        ::setenv("ORVO_REGISTRY_DIR", (temp.Path() / "registry").c_str(), 1);
        orvo::ReloadRegistry();
        orvoview::SetLogFolder((temp.Path() / "log").string());
        CoInitialize(nullptr);
        bool kivra = false;
#ifdef KIVRA_LIBRARY
        kivra = orvo_test::RegisterComServer(KIVRA_LIBRARY);
#endif
        if (!kivra) GTEST_SKIP() << "libkivra.so is not built in this build folder";
        if (!fs::exists(kFiles / "CT_small.dcm")) GTEST_SKIP() << "pydicom's test files are not installed";
    }
    void TearDown() override {
        for (auto& w : windows)
            if (w->Loaded()) w->Commands().CloseWindow();
        windows.clear();
        orvoview::SetLogFolder("");
        ::unsetenv("ORVO_REGISTRY_DIR");
        orvo::ReloadRegistry();
    }
    frmViewer& Open(const fs::path& file, int copies, int32_t ft = orvoview::kFtDicom, int32_t nof = 1) {
        lists.push_back(std::make_unique<clsImages>());
        for (int i = 1; i <= copies; ++i) {
            orvoview::clsImage img;
            img.SetID(i);
            img.SetLargeID(i);
            img.SeriesNumber = 1;
            img.NOF = nof;
            img.SetLargeFT(ft);
            img.BitCount = 16;
            img.FileName = orvo::forms::FromUtf8(file.string());
            lists.back()->Add(img);
        }
        windows.push_back(orvo::forms::New<frmViewer>());
        windows.back()->ShowMe(*lists.back(), 1, false, header, &messages);
        return *windows.back();
    }
    int32_t Tool(frmViewer& w, int i) { return Long(w.CellControl(i).CallById(2, DISPATCH_PROPERTYGET)); }

    orvo_test::TempDir temp{"orvo-viewer-tools-real"};
    orvoview::clsExam header;
    Messages messages;
    std::vector<std::unique_ptr<clsImages>> lists;
    std::vector<std::shared_ptr<frmViewer>> windows;
};

TEST_F(RealViewer, TwoWindowsShareTheToolAndTheLineWidthReachesEveryCell) {
    frmViewer& ct = Open(kFiles / "CT_small.dcm", 4);
    frmViewer& mr = Open(kFiles / "MR_small.dcm", 4);
    for (frmViewer* w : {&ct, &mr})
        for (int i = 1; i <= 4; ++i) {
            ASSERT_TRUE(Long(w->CellControl(i).Get(u"IsImage"))) << i;
            EXPECT_EQ(Tool(*w, i), 1) << "the default tool is pan";
        }
    ct.PressButton(21);
    for (frmViewer* w : {&ct, &mr}) {
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(Tool(*w, i), 1003) << i;
        EXPECT_TRUE(w->Get<orvo::forms::SSRibbon>(u"pbMain", 21).Value());
        EXPECT_FALSE(w->Get<orvo::forms::SSRibbon>(u"pbMain", 5).Value());
    }
    mr.PressButton(16);
    for (frmViewer* w : {&ct, &mr}) {
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(Tool(*w, i), 0) << i;
        EXPECT_FALSE(w->Get<orvo::forms::SSRibbon>(u"pbMain", 21).Value());
    }
    ct.PressButton(13);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(Long(ct.CellControl(i).Get(u"LineWidth")), 3) << i;
    EXPECT_EQ(ct.Get<orvo::forms::SSRibbon>(u"pbMain", 112).PictureFrame(), 25);
    EXPECT_FALSE(ct.Get<orvo::forms::SSRibbon>(u"pbMain", 13).Value());
    // A new view gives the open ones its default tool too.
    ct.PressButton(21);
    Open(kFiles / "CT_small.dcm", 1);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(Tool(ct, i), 1) << i;
    EXPECT_TRUE(ct.Get<orvo::forms::SSRibbon>(u"pbMain", 5).Value());
    EXPECT_TRUE(messages.shown.empty());
}

// The engine's own line-width action and its "refreshoverlay" broadcast go
// through the form's overlay sharing: the cell's drawing objects reach the
// other cells and windows of its image, and a window's records keep them.
// Its "showtoolbar" reaches every window's dock.
TEST_F(RealViewer, TheEnginesActionsAndBroadcastReachTheFormsSharingAndDock) {
    frmViewer& a = Open(kFiles / "CT_small.dcm", 4);
    frmViewer& b = Open(kFiles / "CT_small.dcm", 4);
    a.Commands().RefreshImage(1, 2);  // cells 1 and 2 of the first window show image 1
    orvoview::viewer::OleToolCell first(a.CellControl(1)), second(a.CellControl(2)), other(b.CellControl(1));
    ASSERT_GT(first.CreateObject(plkToolLine, {10, 10, 40, 40}), 0);
    ASSERT_EQ(second.ObjectCount(), 0);
    ASSERT_EQ(other.ObjectCount(), 0);
    a.Commands().Grid().ActionToAll(orvoview::viewer::vaLineWidth, 1, 3, 0, 0, 0, 0);
    EXPECT_EQ(second.ObjectCount(), first.ObjectCount()) << "the window's other cell of the image";
    EXPECT_EQ(other.ObjectCount(), first.ObjectCount()) << "the other window's cell of the image";

    ASSERT_GT(first.CreateObject(plkToolRect, {50, 50, 80, 80}), 0);
    const orvoview::ByteVariant objects = first.SaveObjects();
    int16_t none = 0;
    b.Commands().Display().SetProperty(u"refreshoverlay", none, 1.0, objects, 0.0);
    EXPECT_EQ(other.ObjectCount(), first.ObjectCount());
    EXPECT_EQ(second.ObjectCount(), first.ObjectCount());
    EXPECT_EQ(b.Commands().Images().Item(1)->Overlay, objects) << "the record keeps what it shows";

    // "showtoolbar" from the engine's broadcast docks every window's toolbar as the sender's.
    for (const double shown : {0.0, -1.0}) {
        a.Commands().Display().SetProperty(u"showtoolbar", none, shown);
        for (frmViewer* w : {&a, &b}) {
            EXPECT_EQ(w->Commands().ToolsVisible(), shown != 0) << shown;
            EXPECT_EQ(w->Get<orvo::forms::SSRibbon>(u"pbMain", 50).Value(), shown != 0) << shown;
        }
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(RealViewer, AVideoPlaysAndStopsAndACutClipGivesTheCodecMessage) {
    // Videos play only from the CD folder or the work folder: no exam window
    // is open here, so the clips go to the work folder.
    const fs::path videos =
        fs::path(orvo::forms::ToUtf8(orvoview::WorkFolder())) / ("viewer-clips-" + std::to_string(getpid()));
    fs::create_directories(videos);
    struct Gone {
        fs::path p;
        ~Gone() {
            std::error_code e;
            fs::remove_all(p, e);
        }
    } gone{videos};
    const fs::path clip = videos / "clip.avi";
    const std::string cmd =
        "ffmpeg -loglevel error -y -f lavfi -i testsrc=duration=2:size=160x120:rate=25 -c:v mjpeg " + clip.string();
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "ffmpeg could not make the clip";
    frmViewer& w = Open(clip, 1, orvoview::kFtAvi, 50);
    ASSERT_TRUE(w.Commands().Video());
    // A video's window/level bar spans the 8-bit range.
    auto& bar = w.Get<orvoview::VGrayLevel>(u"GrayLevel");
    EXPECT_EQ(bar.Low(), 0);
    EXPECT_EQ(bar.High(), 255);
    Pump(300);
    // The player keeps the area beside the side column when the window is resized.
    auto& player = w.Get<orvo::forms::MediaPlayer>(u"MediaPlayer1");
    const float wide = player.Width(), high = player.Height();
    w.Move(w.Left(), w.Top(), w.Width() + 1500, w.Height() + 900);
    Pump(100);
    // The form is measured in twips, the player in the form's pixels.
    EXPECT_NEAR(player.Width(), wide + 1500 / orvo::forms::Screen().TwipsPerPixelX(), 2);
    EXPECT_NEAR(player.Height(), high + 900 / orvo::forms::Screen().TwipsPerPixelY(), 2);
    auto& timer = w.Get<orvo::forms::Timer>(u"Timer1");
    auto& play = w.Get<orvo::forms::SSRibbon>(u"pbMain", 39);
    w.PressButton(39);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(play.PictureFrame(), 18);
    EXPECT_FALSE(play.Value());
    Pump(200);
    EXPECT_EQ(w.Get<orvo::forms::MediaPlayer>(u"MediaPlayer1").PlayState(), 2);
    w.PressButton(39);
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(play.PictureFrame(), 17);
    EXPECT_NE(w.Get<orvo::forms::MediaPlayer>(u"MediaPlayer1").PlayState(), 2);

    // The same clip cut after its header.
    const fs::path cut = videos / "cut.avi";
    {
        std::ifstream in(clip, std::ios::binary);
        std::vector<char> head(4096);
        in.read(head.data(), std::streamsize(head.size()));
        std::ofstream(cut, std::ios::binary).write(head.data(), in.gcount());
    }
    frmViewer& bad = Open(cut, 1, orvoview::kFtAvi, 50);
    Pump(200);
    auto& badPlay = bad.Get<orvo::forms::SSRibbon>(u"pbMain", 39);
    bad.PressButton(39);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], u"There is no MPEG Codec");
    EXPECT_FALSE(badPlay.Value());
    EXPECT_EQ(badPlay.PictureFrame(), 17);
    EXPECT_FALSE(bad.Get<orvo::forms::Timer>(u"Timer1").Enabled());
}

TEST_F(RealViewer, Screenshots) {
    const char* dir = getenv("ORVO_SCREENSHOT_DIR");
    if (!dir) GTEST_SKIP() << "ORVO_SCREENSHOT_DIR names where the screenshots go (run under Xvfb)";
    // As start-up does: the English texts and the picture strips in the viewer's colours.
    orvoview::LoadTexts(1);
    orvoview::Unvisible().Load();
    orvoview::Unvisible().ResizeImage(true);
    frmViewer& w = Open(kFiles / "CT_small.dcm", 4);
    auto shot = [&](const char* name) {
        Pump(400);
        const std::string cmd = std::string("import -window root ") + dir + "/" + name + " 2>/dev/null";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    };
    shot("viewer-default.png");
    w.PressButton(108);  // the colour sub-panel hangs below the top toolbar
    shot("viewer-top-colours.png");
    w.PressButton(108);
    // The left button drags the toolbar panel by its empty space into the lower half of the screen.
    QWidget* panel = w.Get<orvo::forms::Control>(u"tools").Widget();
    ASSERT_NE(panel, nullptr);
    auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(local), QPointF(panel->mapToGlobal(local)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(panel, &e);
        Pump(50);
    };
    const QPoint start(900, 10);
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    for (int y = 100; y <= 700; y += 200) send(QEvent::MouseMove, QPoint(900, y), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(900, 700), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w.Commands().ToolPosition(), 4) << "dropped in the lower half";
    w.PressButton(112);  // the width sub-panel stands on the bottom toolbar
    shot("viewer-bottom-widths.png");
    EXPECT_EQ(w.Commands().ToolPosition(), 4);
    w.PressButton(112);
    w.Commands().CloseWindow();

    // A dark background chosen by the user reaches the window, its panels and button strips.
    orvoview::viewer::clsView dark;
    dark.vBackColor = 0x202020;
    dark.vBackColorDown = 0x101010;
    dark.vForeColor = 0xE0E0E0;
    dark.vBorderColor = 0x404040;
    dark.vFocusColor = 0x00C000;
    dark.StoreColor();
    orvoview::Unvisible().ResizeImage(true);
    frmViewer& d = Open(kFiles / "CT_small.dcm", 4);
    EXPECT_EQ(d.BackColor(), OLE_COLOR(0x202020));
    shot("viewer-dark.png");
}

}  // namespace
