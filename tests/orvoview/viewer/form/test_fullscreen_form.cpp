// The full-screen form on the forms runtime with the real imaging control
// (offscreen): a 30-frame multi-frame starts playing at once with the frame
// slider, a single image after it stops the cine, Esc closes the form, and
// the exam window's launcher opens the form.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <thread>
#include <vector>

#include "kivra/KIVRALibEvents.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/controls/VAlbum.h"
#include "orvoview/controls/frmImageInfo.h"
#include "orvoview/viewer/fullscreen/FullScreenViewer.h"
#include "orvoview/viewer/form/ObjectEventsOleCell.h"
#include "orvoview/viewer/form/clsMeasures.h"
#include "orvoview/viewer/fullscreen/frmFullScreen.h"
#include "platform/forms/Form.h"
#include "platform/forms/MediaPlayer.h"
#include "platform/forms/Menu.h"
#include "platform/forms/SSRibbon.h"
#include "platform/forms/Slider.h"
#include "platform/forms/Timer.h"
#include "platform/forms/core/Strings.h"
#include "support/KivraScope.h"
#include "ModalAnswer.h"
#include "support/RegistryScope.h"
#include "support/TempDir.h"
#include "tools/fixtures/PhantomSeries.h"

namespace {

namespace fs = std::filesystem;
using namespace orvoview::viewer;

class FullScreenForm : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(temp.Path() / "log");
        orvoview::SetLogFolder((temp.Path() / "log").string());
        if (!kivra.Registered()) GTEST_SKIP() << orvo_test::KivraScope::kNotBuilt;
        orvo::fixtures::PhantomSpec cine;
        cine.Modality = "US";
        cine.Rows = cine.Columns = 128;
        cine.BitsAllocated = 8;
        cine.Frames = 30;
        const auto c = orvo::fixtures::WritePhantomSeries(cine, temp.path(), "cine").at(0);
        orvo::fixtures::PhantomSpec ct;
        ct.Slices = 1;
        const auto s = orvo::fixtures::WritePhantomSeries(ct, temp.path(), "ct").at(0);
        spacing = ct.PixelSpacing;
        Add(1, c.Path, 30);
        Add(2, s.Path, 1);
        orvoview::SetMessageWindow(&messages);
    }
    void TearDown() override {
        orvoview::SetMessageWindow(nullptr);
        orvoview::SetLogFolder("");
    }
    // The message boxes shown, as "caption|text".
    struct Messages : orvoview::MessageWindow {
        void ShowModal(const orvoview::String& message, const orvoview::String& caption, bool) override {
            shown.push_back(orvo::forms::ToUtf8(caption + u"|" + message));
        }
        std::vector<std::string> shown;
    };
    void Add(int32_t id, const std::string& path, int32_t nof) {
        orvoview::clsImage r;
        r.SetID(id);
        r.SetLargeFT(orvoview::kFtDicom);
        r.NOF = nof;
        r.FileName = orvo::forms::FromUtf8(path);
        r.WindowWidth = 256, r.WindowCenter = 128;
        exam.Add(r);
    }
    static bool Open() {
        for (orvo::forms::Form* f : orvo::forms::Forms())
            if (dynamic_cast<frmFullScreen*>(f)) return true;
        return false;
    }

    orvo_test::RegistryScope registry;  // the control registers into this store
    orvo_test::KivraScope kivra;
    orvo_test::TempDir temp{"orvo-fullscreen-form"};
    orvoview::clsImages exam;
    double spacing = 0;  // mm, the CT slice's own
    Messages messages;
};

TEST_F(FullScreenForm, MultiFramePlaysThenASingleImageStopsItAndEscCloses) {
    auto form = orvo::forms::New<frmFullScreen>();
    form->ShowMe(exam, 1, false, orvo::forms::FromUtf8(temp.path()));
    FullScreenViewer& v = form->Viewer();
    ASSERT_TRUE(v.Cine().NavigationVisible());
    EXPECT_TRUE(v.Cine().Playing());
    EXPECT_TRUE(v.Image().IsImage());
    EXPECT_EQ(v.Cine().FrameTimeMs(), 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    v.FireTimer();
    EXPECT_GE(v.Cine().Frame(), 4);  // paced by the elapsed time
    auto& play = form->Get<orvo::forms::SSRibbon>(u"pbMain", 0);
    auto& stop = form->Get<orvo::forms::SSRibbon>(u"pbMain", 1);
    EXPECT_TRUE(play.Value());
    stop.Value(true);  // the stop button, as a click sets it
    EXPECT_FALSE(v.Cine().Playing());
    EXPECT_FALSE(play.Value());
    int16_t space = 32;
    v.KeyDown(space, 0);  // Space presses play again through the broadcast
    EXPECT_TRUE(v.Cine().Playing());
    EXPECT_TRUE(play.Value());
    EXPECT_FALSE(stop.Value());
    int16_t key = 34;
    v.KeyDown(key, 0);
    EXPECT_EQ(v.Focus(), 2);
    EXPECT_FALSE(v.Cine().Playing());
    EXPECT_FALSE(v.Cine().NavigationVisible());
    EXPECT_TRUE(v.Image().IsImage());
    EXPECT_FLOAT_EQ(v.Image().WindowWidth(), 256);
    key = 27;
    v.KeyDown(key, 0);
    EXPECT_FALSE(Open());
}

TEST_F(FullScreenForm, SeveralSelectedImagesOpenWithTheAlbumBesideTheImage) {
    for (int i = 1; i <= 2; ++i) exam.Item(i)->Selected = true;
    auto form = orvo::forms::New<frmFullScreen>();
    form->ShowMe(exam, 2, false, orvo::forms::FromUtf8(temp.path()));
    auto& album = form->Get<orvoview::VAlbum>(u"VAlbum1");
    ASSERT_TRUE(album.Visible());
    ASSERT_TRUE(album.ImagesCollection());
    EXPECT_EQ(album.ImagesCollection()->Count(), 2);
    EXPECT_EQ(form->Viewer().Focus(), 2);
    EXPECT_NEAR(form->VImage1->Left() + form->VImage1->Width(), album.Left(), 1);  // the image ends at the album
    EXPECT_NEAR(album.Left() + album.Width(), form->ScaleWidth(), 1);
    form->Viewer().Close();
    EXPECT_FALSE(Open());
}

TEST_F(FullScreenForm, AVideoPlaysInThePlayerAndATruncatedOneStillCloses) {
    const fs::path avi = temp.Path() / "clip.avi", cut = temp.Path() / "cut.avi";
    if (std::system(
            ("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=duration=2:size=160x120:rate=25 -c:v mjpeg '" +
             avi.string() + "'")
                .c_str()) != 0)
        GTEST_SKIP() << "ffmpeg cannot make the clip";
    fs::copy_file(avi, cut);
    fs::resize_file(cut, 300);
    exam.Clear();
    for (const auto& [id, file] : {std::pair{1, avi}, std::pair{2, cut}}) {
        orvoview::clsImage r;
        r.SetID(id);
        r.SetLargeFT(orvoview::kFtAvi);
        r.FileName = orvo::forms::FromUtf8(file.string());
        exam.Add(r);
    }
    auto form = orvo::forms::New<frmFullScreen>();
    form->ShowMe(exam, 1, false, orvo::forms::FromUtf8(temp.path()));
    FullScreenViewer& v = form->Viewer();
    auto& player = form->Get<orvo::forms::MediaPlayer>(u"MediaPlayer1");
    EXPECT_TRUE(v.MediaShown());
    EXPECT_TRUE(player.Visible());
    EXPECT_FALSE(form->VImage1->Visible());
    EXPECT_NEAR(player.Duration(), 2.0, 0.05);
    QElapsedTimer t;
    t.start();
    while (player.ReadyState() != 4 && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(player.ReadyState(), 4);
    EXPECT_EQ(messages.shown, std::vector<std::string>{});
    v.ShowNextImage();  // the truncated clip: an error, nothing held back
    EXPECT_NE(v.Handshake().Ready(), 0);
    ASSERT_EQ(messages.shown.size(), 1u) << "the user is told, not left before a black screen";
    EXPECT_EQ(messages.shown[0].rfind("Error|", 0), 0u) << messages.shown[0];
    EXPECT_NE(messages.shown[0].find(cut.filename().string()), std::string::npos) << messages.shown[0];
    int16_t esc = 27;
    v.KeyDown(esc, 0);
    EXPECT_FALSE(Open());
}

// A 100-pixel line measures as the viewer measures it: with the file's spacing
// for calibration 1, else with the record's calibration, in its unit.
TEST_F(FullScreenForm, ALineMeasuresWithTheRecordsCalibrationAsInTheViewer) {
    struct Case {
        int32_t id;
        float pixel;
        const char16_t* unit;
        double length;
    };
    for (const Case& k : {Case{1, 0, u"", 100 * spacing}, Case{2, 0.25f, u"mm", 25.0}, Case{3, 0.02f, u"cm", 2.0},
                          Case{4, 0.25f, u"\u00b5m", 0.025}}) {
        orvoview::clsImage& r = *exam.Item(2);
        r.CalibrationID = k.id;
        r.Calibration().XW = r.Calibration().YH = k.pixel;
        r.Calibration().Unit = k.unit;
        auto form = orvo::forms::New<frmFullScreen>();
        form->ShowMe(exam, 2, false, orvo::forms::FromUtf8(temp.path()));
        OleToolCell image(*form->VImage1);
        const int32_t line = image.CreateObject(plkToolLine, {10, 20, 110, 20});
        EXPECT_NEAR(image.GetMeasure(plkMeasureLength, line), k.length, k.length * 1e-4) << "calibration " << k.id;
        form->Viewer().Close();
        EXPECT_FALSE(Open());
    }
}

// Pressed or dragged, the frame slider stops cine: the next tick leaves it where the hand put it.
TEST_F(FullScreenForm, TheSliderPressedOrDraggedDuringCineStopsIt) {
    auto form = orvo::forms::New<frmFullScreen>();
    form->ShowMe(exam, 1, false, orvo::forms::FromUtf8(temp.path()));
    FullScreenViewer& v = form->Viewer();
    auto& slider = form->Get<orvo::forms::Slider>(u"Slider1");
    auto& play = form->Get<orvo::forms::SSRibbon>(u"pbMain", 0);
    ASSERT_TRUE(v.Cine().Playing());
    slider.MouseDown(1, 0, 5, 5);
    EXPECT_FALSE(v.Cine().Playing());
    EXPECT_FALSE(play.Value());
    EXPECT_TRUE(form->Get<orvo::forms::SSRibbon>(u"pbMain", 1).Value()) << "the stop button shows it";
    play.Value(true);  // again, then a drag
    ASSERT_TRUE(v.Cine().Playing());
    slider.Value(12);  // the hand drags it (the slider scrolls on each change)
    EXPECT_FALSE(v.Cine().Playing());
    EXPECT_FALSE(form->Get<orvo::forms::Timer>(u"Timer1").Enabled()) << "no tick takes the slider back";
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 150) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(slider.Value(), 12);
    EXPECT_EQ(v.Cine().Frame(), 12);
    v.Close();
}

// "Properties..." of the image popup, and "Image Properties" of the player's,
// open the image-information window on the image shown.
TEST_F(FullScreenForm, PropertiesShowsTheImageInformationOfTheImageShown) {
    auto form = orvo::forms::New<frmFullScreen>();
    form->ShowMe(exam, 2, false, orvo::forms::FromUtf8(temp.path()));
    EXPECT_TRUE(form->Get<orvo::forms::Menu>(u"mnuZoomAVISub", 70).Visible());
    std::vector<orvoview::String> texts;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto& info = orvo::forms::DefaultInstance<orvoview::frmImageInfo>();
        if (info && info->Loaded() && info->Visible()) {
            texts.push_back(info->Text());
            info->Unload();
        }
    });
    answer.start(20);
    form->Get<orvo::forms::Menu>(u"mnuZoomSub", 130).Click();
    form->Get<orvo::forms::Menu>(u"mnuZoomAVISub", 70).Click();
    ASSERT_EQ(texts.size(), 2u);
    const std::string file = fs::path(orvo::forms::ToUtf8(exam.Item(2)->FileName)).filename().string();
    for (const auto& t : texts)
        EXPECT_NE(orvo::forms::ToUtf8(t).find(file), std::string::npos) << orvo::forms::ToUtf8(t);
    form->Viewer().Close();
}

TEST_F(FullScreenForm, TheExamWindowsLauncherOpensIt) {
    orvoview::RecordingViewerLauncher others;
    FullScreenLauncher launcher(others, [this] { return orvo::forms::FromUtf8(temp.path()); });
    orvoview::ViewerArguments args;
    args.images = &exam;
    args.focus = 2;
    launcher.OpenFullScreen(args, false);
    ASSERT_TRUE(Open());
    frmFullScreen* form = nullptr;
    for (orvo::forms::Form* f : orvo::forms::Forms())
        if (auto* fs = dynamic_cast<frmFullScreen*>(f)) form = fs;
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Viewer().Focus(), 2);
    launcher.OpenViewer(args);
    EXPECT_EQ(others.viewers.size(), 1u);  // viewer windows stay with the other launcher
    form->Viewer().Close();
    EXPECT_FALSE(Open());
}

// A key let go as the keyboard gives it to the form (it previews its keys).
void ReleaseKey(orvo::forms::Form& f, int key) {
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(f.ClientWidget(), &release);
}

// The events the form wires, raised as its controls raise them (the imaging
// control's with their arguments reversed), each with what the user sees next.
TEST_F(FullScreenForm, EachControlEventOfTheFormReachesWhatItDrives) {
    for (int i = 1; i <= 2; ++i) exam.Item(i)->Selected = true;  // the album beside the image
    auto form = orvo::forms::New<frmFullScreen>();
    form->ShowMe(exam, 2, false, orvo::forms::FromUtf8(temp.path()));
    FullScreenViewer& v = form->Viewer();
    ASSERT_EQ(v.Focus(), 2);
    auto fire = [&](DISPID id, std::initializer_list<double> declared) {
        viewer_test::RaiseEvent(*form->VImage1, id, declared);
    };
    auto& album = form->Get<orvoview::VAlbum>(u"VAlbum1");
    auto& slider = form->Get<orvo::forms::Slider>(u"Slider1");
    namespace ev = IImageCtrlEventsId;

    const struct {
        const char* hook;
        std::function<void()> raise;
        std::function<void()> check;
    } rows[] = {
        {"VAlbum1 MouseDown: the thumbnail pressed is shown",
         [&] {
             int32_t focus = 1;
             int16_t button = 1, shift = 0;
             album.Model().MouseDown(focus, button, shift);
         },
         [&] { EXPECT_EQ(v.Focus(), 1); }},
        {"Timer1.Tick: the cine steps on",
         [&] {
             ASSERT_TRUE(v.Cine().Playing()) << "a multi-frame image plays as it is shown";
             const int32_t before = v.Cine().Frame();
             std::this_thread::sleep_for(std::chrono::milliseconds(250));
             form->Get<orvo::forms::Timer>(u"Timer1").Tick();
             EXPECT_GT(v.Cine().Frame(), before);
         },
         [] {}},
        {"Slider1 KeyDown Down: cine stops on the last frame",
         [&] {
             int16_t key = 40;
             slider.KeyDown(key, 0);
         },
         [&] {
             EXPECT_FALSE(v.Cine().Playing());
             EXPECT_EQ(v.Cine().Frame(), 30);
         }},
        {"Slider1 Change: the frame under the slider is shown",
         [&] {
             slider.Value(7);
             slider.Change();
         },
         [&] { EXPECT_EQ(v.Cine().Frame(), 7); }},
        {"VImage1 MouseWheel with Ctrl: the next image",
         [&] {
             fire(ev::MouseWheel, {2, -120, 10, 10});
         },
         [&] { EXPECT_EQ(v.Focus(), 2); }},
        {"VImage1 ContrastChanged: the image keeps the window dragged",
         [&] {
             fire(ev::ContrastChanged, {100, 50});
         },
         [&] {
             EXPECT_FLOAT_EQ(v.Image().WindowWidth(), 100);
             EXPECT_FLOAT_EQ(v.Image().WindowCenter(), 50);
         }},
        {"VImage1 MouseDown right: the image's popup menu opens",
         [&] { EXPECT_TRUE(viewer_test::PopupShown([&] {
                   fire(ev::MouseDown, {2, 0, 10, 10});
               })); }, [] {}},
        {"mnuLevelWidth(0).Click: the record's own window again", [&] { form->mnuLevelWidth(0).Click(); },
         [&] {
             EXPECT_FLOAT_EQ(v.Image().WindowWidth(), 256);
             EXPECT_FLOAT_EQ(v.Image().WindowCenter(), 128);
         }},
        {"mnuZoomSubZoom(80).Click: 200%", [&] { form->mnuZoomSubZoom(80).Click(); },
         [&] { EXPECT_FLOAT_EQ(v.Image().Zoom(), 2.0f); }},
        {"VImage1 ZoomChanged: the zoom the control took stays", [&] { fire(ev::ZoomChanged, {1.5}); },
         [&] { EXPECT_FLOAT_EQ(v.Image().Zoom(), 1.5f); }},
        {"Form KeyUp previous track, next track: the image before, then the next",
         [&] {
             ReleaseKey(*form, Qt::Key_MediaPrevious);
             EXPECT_EQ(v.Focus(), 1);
             ReleaseKey(*form, Qt::Key_MediaNext);
             EXPECT_EQ(v.Focus(), 2);
         },
         [] {}},
        {"VAlbum1 GotFocus: the keyboard goes on to the image",
         [&] {
             ASSERT_TRUE(album.Widget());
             album.Widget()->setFocus();
             album.GotFocus();
             QWidget* image = form->VImage1->Widget();
             QWidget* focus = form->Window()->focusWidget();
             EXPECT_TRUE(image && focus && (focus == image || image->isAncestorOf(focus)));
         },
         [] {}},
        {"MediaPlayer1 MouseDown right: the player's size menu opens",
         [&] {
             auto& player = form->Get<orvo::forms::MediaPlayer>(u"MediaPlayer1");
             EXPECT_TRUE(viewer_test::PopupShown([&] { player.MouseDown(2, 0, 5, 5); }));
             EXPECT_EQ(form->Get<orvo::forms::Menu>(u"mnuZoomAVISub", 10).Checked(), player.DisplaySize() == 4);
         },
         [] {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.hook);
        r.raise();
        r.check();
    }
    // A double click of the left button closes the form.
    fire(ev::DblClick, {1, 0, 10, 10});
    EXPECT_FALSE(Open());

    // So does a double click on the bare form, or on the player.
    const struct {
        const char* hook;
        std::function<void(frmFullScreen&)> raise;
    } closers[] = {
        {"Form DblClick",
         [](frmFullScreen& f) {
             QWidget* w = f.ClientWidget();
             QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                             Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(w, &dbl);
         }},
        {"MediaPlayer1 DblClick",
         [](frmFullScreen& f) { f.Get<orvo::forms::MediaPlayer>(u"MediaPlayer1").DblClick(); }},
    };
    for (const auto& c : closers) {
        SCOPED_TRACE(c.hook);
        auto again = orvo::forms::New<frmFullScreen>();
        again->ShowMe(exam, 2, false, orvo::forms::FromUtf8(temp.path()));
        ASSERT_TRUE(Open());
        c.raise(*again);
        EXPECT_FALSE(Open());
    }
}

}  // namespace
