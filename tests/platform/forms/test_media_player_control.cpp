// The media player control on a form: a clip made with the ffmpeg tool opens,
// sizes the control to the video, reports ready, plays to its end through the
// members the viewer reaches by dispatch id, and passes mouse presses on the
// picture to the form as MouseDown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "platform/com/comerror.h"
#include "platform/forms/Form.h"
#include "platform/forms/MediaPlayer.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/qtapp.h"

using namespace orvo::forms;

namespace {

void Pump(const std::function<bool()>& done, int limitMs = 15000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(MediaPlayerControl, PlaysAClipByDispatchIdsAndReportsMouse) {
    orvo::EnsureGuiApplication();
    const std::string clip =
        (std::filesystem::temp_directory_path() / ("orvo_mpctl_" + std::to_string(getpid()) + ".avi")).string();
    if (std::system(("ffmpeg -nostdin -y -v error -f lavfi -i testsrc=size=64x48:rate=25:duration=2 -c:v mjpeg " +
                     clip + " >/dev/null 2>&1")
                        .c_str()) != 0)
        GTEST_SKIP() << "ffmpeg cannot make the clip";
    Form form(
        FormDesign{u"frmMedia", 6000, 4000, {}, {{u"MediaPlayer1", &Make<MediaPlayer>, -1, 150, 150, 3000, 3000, {}}}});
    form.Load();
    MediaPlayer& mp = form.Get<MediaPlayer>(u"MediaPlayer1");
    std::vector<std::string> log;
    mp.ReadyStateChange += [&](int32_t s) { log.push_back("Ready " + std::to_string(s)); };
    mp.EndOfStream += [&](int32_t) { log.push_back("End"); };
    mp.MouseDown += [&](int16_t b, int16_t, float x, float) {
        log.push_back("MouseDown " + std::to_string(b) + " " + std::to_string(int(x)));
    };

    mp.SetById(1026, FromUtf8(clip));
    mp.Stop();  // as the viewer does when it was not playing: no auto start
    // The viewer derives the clip's frame rate from the two durations.
    mp.SetById(32, 0);
    const double seconds = mp.GetById(1003).AsDouble();
    mp.SetById(32, 1);
    const double frames = mp.GetById(1003).AsDouble();
    EXPECT_NEAR(seconds, 2.0, 0.04);
    EXPECT_EQ(frames, 50.0);
    EXPECT_NEAR(frames / seconds, 25.0, 0.5);
    mp.SetById(32, 0);
    // AutoSize: the control takes the video's size.
    EXPECT_EQ(mp.Width(), float(PixelsToTwipsX(64)));
    EXPECT_EQ(mp.Height(), float(PixelsToTwipsY(48)));
    mp.SetById(1032, 2);  // double size
    EXPECT_EQ(mp.Widget()->width(), 128);
    mp.SetById(1045, false);  // a display option the player keeps as set
    EXPECT_FALSE(mp.GetById(1045).AsBool());
    EXPECT_EQ(mp.InvokeById(1999), DISP_E_MEMBERNOTFOUND);

    Pump([&] { return !log.empty(); }, 5000);
    EXPECT_EQ(log, (std::vector<std::string>{"Ready 4"}));
    EXPECT_EQ(mp.GetById(1068).AsLong(), 0);
    mp.SetById(1028, 4.0);
    EXPECT_EQ(mp.InvokeById(2001), S_OK);
    EXPECT_EQ(mp.GetById(1068).AsLong(), 2);
    Pump([&] { return log.size() > 1; });
    EXPECT_EQ(log.back(), "End");
    EXPECT_EQ(mp.PlayState(), 0);

    QWidget* picture = mp.Widget()->findChild<QWidget*>();
    ASSERT_NE(picture, nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), picture->mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(picture, &press);
    EXPECT_EQ(log.back(), "MouseDown 1 " + std::to_string(int(PixelsToTwipsX(10))));

    // A name that will not open: the Error event, and Play fails as E_FAIL.
    int errors = 0;
    mp.Error += [&] { ++errors; };
    mp.FileName(u"/nonexistent/clip.avi");
    EXPECT_EQ(mp.Play(), E_FAIL);
    Pump([&] { return errors > 0; }, 2000);
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(mp.ErrorDescription().empty());
    std::filesystem::remove(clip);
    form.Unload();
}

}  // namespace
