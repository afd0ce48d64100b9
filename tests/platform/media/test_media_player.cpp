// The media player on clips made at test time with the ffmpeg tool: duration
// and frame count as ffprobe reads them, playing to the end through the event
// loop, seeking shows the picture ffmpeg decodes at that time, and names that
// are not plain files or our own prefixes never reach FFmpeg.
#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>
#include "platform/media/MediaPlayer.h"
#include "platform/win32/qtapp.h"

using namespace orvo::media;

namespace {

// The directory belongs to a function-local static: it is created on the first call, shared by the
// tests of this process and removed at exit. The destructor uses an error_code so that a failed
// removal cannot throw during shutdown.
std::string TempPath(const std::string& name) {
    struct Dir {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("orvo_mediaplayer_" + std::to_string(getpid()));
        Dir() { std::filesystem::create_directories(path); }
        ~Dir() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Dir dir;
    return (dir.path / name).string();
}

bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A failed command may leave the string empty. Where the text goes to std::stod, that ends in an
// exception and so in a failed test.
std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A 2-second, 25 fps clip whose frame n is grey level 4n, with a sine tone.
const std::string& Clip() {
    // The initialiser runs once per process, so the tests share one clip. A failed ffmpeg run is
    // not reported here; SetUp notices it because the file does not exist.
    static const std::string path = [] {
        const std::string p = TempPath("ramp.avi");
        Shell(
            "ffmpeg -nostdin -y -f lavfi -i \"color=c=black:s=32x24:r=25:d=2,geq=lum='16+4*N':cb=128:cr=128\" "
            "-f lavfi -i sine=frequency=440:duration=2 -c:v mjpeg -q:v 2 -c:a pcm_s16le -shortest " +
            p);
        return p;
    }();
    return path;
}

// Runs the event loop until the condition holds or the time is up. It does not say which, so a
// test has to check the outcome itself. A condition that stays false turns it into a timed wait
// that still handles events.
void Pump(const std::function<bool()>& done, int limitMs = 15000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        usleep(1000);
    }
}

int CentreGrey(QWidget* w) {
    // grab renders the widget into a pixmap even when it is not on screen. The centre pixel stands
    // for the whole picture because the clips tested this way are evenly grey.
    const QImage image = w->grab().toImage();
    return qGray(image.pixel(image.width() / 2, image.height() / 2));
}

// The grey ffmpeg itself decodes for frame n of the clip.
int FfmpegGrey(int frame) {
    // The backslash keeps ffmpeg's filter parser from taking the comma inside eq() as a separator.
    // One grey frame is 32 * 24 = 768 bytes, and the centre is byte 12 * 32 + 16 = 400. Any other
    // size gives -1.
    const std::string out = TempPath("frame.gray");
    Shell("ffmpeg -nostdin -y -i " + Clip() + " -vf \"select=eq(n\\," + std::to_string(frame) +
          ")\" -frames:v 1 -f rawvideo -pix_fmt gray " + out);
    const auto bytes = ReadAll(out);
    return bytes.size() == 32 * 24 ? bytes[12 * 32 + 16] : -1;
}

class MediaPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt widgets need an application object, so this comes before any player is made. The call
        // to Clip below then creates the clip on first use.
        orvo::EnsureGuiApplication();
        if (!Shell("command -v ffmpeg") || !std::filesystem::exists(Clip()))
            GTEST_SKIP() << "ffmpeg cannot make the test clip";
    }
};

TEST_F(MediaPlayerTest, OpensAtOnceWithDurationAndFrames) {
    MediaPlayer player;
    ASSERT_TRUE(player.SetFileName(Clip()));
    const double probed = std::stod(Output("ffprobe -v error -show_entries format=duration -of csv=p=0 " + Clip()));
    // The tolerance is just over one frame, which lasts 0.04 s at 25 fps.
    EXPECT_NEAR(player.Duration(), probed, 0.041);
    EXPECT_NEAR(player.Duration(), 2.0, 0.041);
    EXPECT_EQ(player.FrameCount(), 50);
    EXPECT_DOUBLE_EQ(player.FrameRate(), 25.0);
    // The viewer reads the frame rate as frames over seconds through the display mode.
    player.SetDisplayMode(mpFrames);
    // Duration follows the display mode: 2 s * 25 fps = 50 in frames, and seconds again after
    // switching back to mpTime.
    EXPECT_EQ(player.Duration(), 50.0);
    player.SetDisplayMode(mpTime);
    EXPECT_EQ(player.ImageSourceWidth(), 32);
    EXPECT_EQ(player.ImageSourceHeight(), 24);
    EXPECT_TRUE(player.HasAudio());
    // No events have been processed since SetFileName, so neither readiness nor the automatic
    // start can have happened yet.
    EXPECT_EQ(player.PlayStateValue(), mpStopped);
    EXPECT_EQ(player.ReadyStateValue(), mpReadyStateLoading);  // ready comes from the event loop
}

TEST_F(MediaPlayerTest, PlaysToTheEndThroughTheEventLoop) {
    MediaPlayer player;
    std::vector<std::string> log;
    int ends = 0;
    double positionAtEnd = -1, lastPlaying = 0;
    // The handlers are set before the file name so that the log includes the first transition,
    // which comes with opening.
    player.Events().readyStateChange = [&](int s) { log.push_back("ready " + std::to_string(s)); };
    player.Events().playStateChange = [&](int o, int n) {
        log.push_back("state " + std::to_string(o) + ">" + std::to_string(n));
    };
    player.Events().endOfStream = [&](int) {
        ++ends;
        positionAtEnd = player.CurrentPosition();
    };
    QWidget* w = player.Widget();
    w->resize(32, 24);
    ASSERT_TRUE(player.SetFileName(Clip()));  // AutoStart: plays once ready
    // Stops past 1.5 s while the clip is still playing, so that a picture in mid-play can be
    // checked. Testing ends as well avoids a full timeout if the end comes first.
    Pump([&] {
        return ends > 0 || (player.PlayStateValue() == mpPlaying && (lastPlaying = player.CurrentPosition()) > 1.5);
    });
    EXPECT_EQ(player.PlayStateValue(), mpPlaying);
    // At 1.5 s the clip is at about frame 37. Comparing with frame 30 less 8 levels leaves room
    // for a picture that is painted late.
    EXPECT_GE(CentreGrey(w), FfmpegGrey(30) - 8);  // well into the clip
    Pump([&] { return ends > 0; });
    ASSERT_EQ(ends, 1);
    // Readiness has to come before playing, and each transition may be reported once. A duplicate
    // or a swapped pair fails the comparison.
    EXPECT_EQ(log, (std::vector<std::string>{"state 6>0", "ready 4", "state 0>2", "state 2>0"}));
    EXPECT_EQ(player.PlayStateValue(), mpStopped);
    // The position was taken inside the handler, so this also shows that rewinding is done before
    // the end event is sent.
    EXPECT_DOUBLE_EQ(positionAtEnd, 0.0);  // rewound, first picture shown again
    EXPECT_NEAR(CentreGrey(w), FfmpegGrey(0), 3);
    // Without rewinding the position stays at the end.
    player.SetAutoRewind(false);
    // At four times the speed the two seconds pass in about half a second. The counter goes on
    // from the first run, hence the wait for a second end.
    player.SetRate(4.0);
    ASSERT_TRUE(player.Play());
    Pump([&] { return ends > 1; });
    ASSERT_EQ(ends, 2);
    EXPECT_NEAR(player.CurrentPosition(), player.DurationSeconds(), 1e-9);
    EXPECT_NEAR(CentreGrey(w), FfmpegGrey(49), 3);
}

TEST_F(MediaPlayerTest, ABusyMachineStillSeesTheClipMoveToItsLastPicture) {
    // Six frames at 10 fps, frame n grey 16 + 40n.
    const std::string clip = TempPath("short.avi");
    ASSERT_TRUE(
        Shell("ffmpeg -nostdin -y -f lavfi -i \"color=c=black:s=32x24:r=10:d=0.6,geq=lum='16+40*N':cb=128:"
              "cr=128\" -c:v mjpeg -q:v 2 " +
              clip));
    // Adding half a step rounds to the nearest frame: grey 60 gives 64 / 40 = 1, and grey 216
    // gives 220 / 40 = 5.
    const auto frameOf = [](int grey) { return (grey - 16 + 20) / 40; };
    MediaPlayer player;
    player.SetAutoStart(false);
    int ends = 0;
    player.Events().endOfStream = [&](int) { ++ends; };
    QWidget* w = player.Widget();
    w->resize(32, 24);
    w->show();
    ASSERT_TRUE(player.SetFileName(clip));
    Pump([&] { return player.ReadyStateValue() == mpReadyStateComplete; });
    ASSERT_EQ(frameOf(CentreGrey(w)), 0);
    ASSERT_TRUE(player.Play());
    // The GUI thread is kept busy for longer than the whole clip, then handles
    // what is pending once, round after round.
    std::vector<int> frames;
    // Each sleep of 700 ms is longer than the 600 ms clip, so a player going by the clock alone
    // would jump straight to the end. The limit of 50 rounds stops the test if the end never
    // comes.
    for (int round = 0; round < 50 && ends == 0; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        QApplication::processEvents();
        frames.push_back(frameOf(CentreGrey(w)));
    }
    ASSERT_EQ(ends, 1);
    // Pictures were dropped, yet the clip moved and reached its last picture before rewinding.
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames.back(), 0);
    // The last entry was taken after rewinding, so the one before it has to be the final picture,
    // frame 5.
    EXPECT_EQ(frames[frames.size() - 2], 5);
    EXPECT_GE(std::set<int>(frames.begin(), frames.end()).size(), 3u) << ::testing::PrintToString(frames);
    EXPECT_GE(player.PlayedPicturesPainted(), 2);
}

TEST_F(MediaPlayerTest, SeekingShowsThePictureOfThatTime) {
    MediaPlayer player;
    player.SetAutoStart(false);
    QWidget* w = player.Widget();
    w->resize(32, 24);
    ASSERT_TRUE(player.SetFileName(Clip()));
    // The order goes forward, back, to the last frame and to the first. The picture is grabbed
    // without running the event loop, so a seek must have updated it by the time it returns.
    for (int frame : {25, 7, 49, 0}) {
        player.SetCurrentPosition(frame / 25.0);
        EXPECT_NEAR(player.CurrentPosition(), frame / 25.0, 1e-9);
        EXPECT_NEAR(CentreGrey(w), FfmpegGrey(frame), 3) << "frame " << frame;
    }
    player.SetCurrentPosition(99);  // clamped to the end
    EXPECT_NEAR(player.CurrentPosition(), player.DurationSeconds(), 1e-9);
    Pump([&] { return player.ReadyStateValue() == mpReadyStateComplete; });
    EXPECT_EQ(player.PlayStateValue(), mpStopped);  // no auto start
}

TEST_F(MediaPlayerTest, PauseKeepsThePositionAndStopRewinds) {
    MediaPlayer player;
    player.SetAutoStart(false);
    ASSERT_TRUE(player.SetFileName(Clip()));
    ASSERT_TRUE(player.Play());
    Pump([&] { return player.CurrentPosition() > 0.3; });
    player.Pause();
    EXPECT_EQ(player.PlayStateValue(), mpPaused);
    const double at = player.CurrentPosition();
    // Lets 100 ms of events go by. The position must be exactly the same afterwards, because a
    // paused clock may not creep.
    Pump([] { return false; }, 100);
    EXPECT_EQ(player.CurrentPosition(), at);
    player.Stop();
    EXPECT_EQ(player.PlayStateValue(), mpStopped);
    EXPECT_EQ(player.CurrentPosition(), 0.0);
}

TEST_F(MediaPlayerTest, ExplicitStopBeforeReadyCancelsAutoStart) {
    // The viewer gives a file name and stops the player at once when it was not playing.
    MediaPlayer player;
    ASSERT_TRUE(player.SetFileName(Clip()));
    player.Stop();
    Pump([&] { return player.ReadyStateValue() == mpReadyStateComplete; });
    // Readiness alone proves little, since the automatic start could follow it. The extra 50 ms
    // give it the chance to appear.
    Pump([] { return false; }, 50);
    EXPECT_EQ(player.PlayStateValue(), mpStopped);
}

TEST_F(MediaPlayerTest, RefusesUrlsAndBrokenFilesWithAnErrorEvent) {
    const std::string broken = TempPath("broken.avi");
    {
        auto bytes = ReadAll(Clip());
        bytes.resize(200);  // a truncated CD copy
        std::ofstream(broken, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 200);
    }
    const std::string text = TempPath("text.avi");
    std::ofstream(text) << "not a video at all\n";
    // Lists that would make FFmpeg open other files or URLs by itself.
    const std::string concat = TempPath("list.avi"), playlist = TempPath("list.m3u8");
    // The lists point at a valid clip, so a player that followed them would open it and succeed.
    // Refusal shows that the entries are not followed even though the list is a local file.
    std::ofstream(concat) << "ffconcat version 1.0\nfile '" << Clip() << "'\n";
    std::ofstream(playlist) << "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\n"
                            << Clip() << "\n#EXTINF:2.0,\nhttp://127.0.0.1:9/x.ts\n#EXT-X-ENDLIST\n";
    for (const std::string& name :
         {std::string("http://127.0.0.1:9/x.avi"), std::string("file://") + Clip(), std::string("concat:") + Clip(),
          TempPath("missing.avi"), text, broken, TempPath(""), concat, playlist}) {
        MediaPlayer player;
        int errors = 0;
        std::string description;
        // Set before SetFileName so that the failure cannot be missed. Exactly one event is
        // expected, although both SetFileName and Play fail.
        player.Events().error = [&](int, const std::string& d) {
            ++errors;
            description = d;
        };
        EXPECT_FALSE(player.SetFileName(name)) << name;
        EXPECT_FALSE(player.Play()) << name;
        EXPECT_EQ(player.Duration(), 0.0);
        Pump([&] { return errors > 0; }, 2000);
        EXPECT_EQ(errors, 1) << name;
        EXPECT_FALSE(description.empty());
        EXPECT_NE(player.ErrorCode(), 0);
    }
}

TEST_F(MediaPlayerTest, OurOwnPrefixFeedsBytesFromMemory) {
    // An MPEG-2 elementary stream, as a DICOM video object carries it.
    const std::string es = TempPath("clip.m2v");
    ASSERT_TRUE(Shell("ffmpeg -nostdin -y -f lavfi -i testsrc=size=64x48:rate=25:duration=1 -c:v mpeg2video " + es));
    std::string asked;
    // The prefix is registered in lower case and used in upper case below, so matching ignores
    // case. The rest of the name reaches the callback with its case unchanged.
    RegisterMediaPrefix("vdicommpeg2:", [&](const std::string& rest, std::string*) {
        asked = rest;
        return MemoryMediaStream(ReadAll(es));
    });
    MediaPlayer player;
    player.SetAutoStart(false);
    ASSERT_TRUE(player.SetFileName("VDICOMMPEG2:/cd/DICOM/IM0001"));
    EXPECT_EQ(asked, "/cd/DICOM/IM0001");
    EXPECT_EQ(player.ImageSourceWidth(), 64);
    EXPECT_EQ(player.FrameRate(), 25.0);
    int ends = 0;
    player.Events().endOfStream = [&](int) { ++ends; };
    player.SetRate(8.0);
    ASSERT_TRUE(player.Play());
    Pump([&] { return ends > 0; });
    EXPECT_EQ(ends, 1);
}

TEST_F(MediaPlayerTest, DisplaySizeGivesTheWidgetSize) {
    MediaPlayer player;
    player.SetAutoStart(false);
    ASSERT_TRUE(player.SetFileName(Clip()));
    struct Case {
        int size, w, h;
    };
    // mpFitToSize asks for no size of its own and gives 0 by 0, while the value 7 gives the same
    // size as the default. Starting w and h at -1 shows that the zeros were really written.
    for (const Case c : {Case{mpDefaultSize, 32, 24}, Case{mpHalfSize, 16, 12}, Case{mpDoubleSize, 64, 48},
                         Case{mpFitToSize, 0, 0}, Case{7, 32, 24}}) {
        player.SetDisplaySize(c.size);
        int w = -1, h = -1;
        player.PreferredSize(&w, &h);
        EXPECT_EQ(w, c.w) << c.size;
        EXPECT_EQ(h, c.h) << c.size;
    }
}

}  // namespace
