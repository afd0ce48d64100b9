// The full-screen player on 10.2 s clips made by ffmpeg (AVI, MPEG-2 .mpg)
// and an MPEG-2 DICOM object wrapping that stream: the checked name opens,
// the duration agrees with ffprobe's, the arrow keys seek to whole seconds
// within the clip and leave it paused, and End goes to the duration.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "orvoview/viewer/fullscreen/FullScreenMedia.h"
#include "orvoview/viewer/fullscreen/FullScreenVideoSource.h"
#include "platform/forms/core/Strings.h"
#include "platform/media/MediaPlayer.h"
#include "platform/win32/qtapp.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace orvoview::viewer;
using Bytes = std::vector<uint8_t>;

// Lets the real media engine stand behind the viewer's player interface. Names are converted to
// UTF-8 on the way in. Visibility is only a flag here, as no window is involved.
struct EnginePlayer : IFullScreenPlayer {
    orvo::media::MediaPlayer p;
    bool visible = true;
    bool Visible() override { return visible; }
    void SetVisible(bool v) override { visible = v; }
    bool SetFileName(const orvo::forms::String& n) override { return p.SetFileName(orvo::forms::ToUtf8(n)); }
    int32_t PlayState() override { return p.PlayStateValue(); }
    void Play() override { p.Play(); }
    void Pause() override { p.Pause(); }
    void Stop() override { p.Stop(); }
    double CurrentPosition() override { return p.CurrentPosition(); }
    void SetCurrentPosition(double s) override { p.SetCurrentPosition(s); }
    double Duration() override { return p.Duration(); }
};

// Low byte first, the little-endian order that the DICOM elements below are written in.
void Put16(Bytes& b, uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
void Put32(Bytes& b, uint32_t v) { Put16(b, uint16_t(v)), Put16(b, uint16_t(v >> 16)); }

// The stream as the pixel data of an MPEG-2 DICOM object (fragments of at most 64 KiB).
Bytes Mpeg2Dicom(const Bytes& stream) {
    Bytes b(128, 0);
    // After the 128-byte preamble come the DICM mark and the Transfer Syntax UID element
    // (0002,0010). Its length of 24 is the 23 characters of the UID plus the zero byte pushed
    // after them, since DICOM values have even length.
    b.insert(b.end(), {'D', 'I', 'C', 'M', 0x02, 0x00, 0x10, 0x00, 'U', 'I', 24, 0});
    const std::string ts = "1.2.840.10008.1.2.4.100";
    b.insert(b.end(), ts.begin(), ts.end());
    b.push_back(0);
    b.insert(b.end(), {0xE0, 0x7F, 0x10, 0x00, 'O', 'B', 0, 0});
    // An undefined length marks the pixel data as encapsulated: items follow until a sequence
    // delimiter. The first item, of length zero, is the empty offset table.
    Put32(b, 0xFFFFFFFF);
    Put16(b, 0xFFFE), Put16(b, 0xE000), Put32(b, 0);
    for (size_t at = 0; at < stream.size(); at += 65536) {
        size_t n = std::min<size_t>(65536, stream.size() - at);
        // The written length is rounded up to even and the pad byte below makes it true: a last
        // piece of 4463 bytes is announced as 4464 and gets one zero.
        Put16(b, 0xFFFE), Put16(b, 0xE000), Put32(b, uint32_t((n + 1) & ~size_t(1)));
        b.insert(b.end(), stream.begin() + long(at), stream.begin() + long(at + n));
        if (n % 2) b.push_back(0);
    }
    Put16(b, 0xFFFE), Put16(b, 0xE0DD), Put32(b, 0);
    return b;
}

class FullScreenPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        orvo::EnsureGuiApplication();
        // The 10.2 seconds are deliberately not a whole number: seeks to whole seconds and the
        // jump to the end then land in different places, 10 and 10.2.
        const std::string src = "-f lavfi -i testsrc=duration=10.2:size=160x120:rate=25";
        mpg = temp.Path() / "clip.mpg";
        avi = temp.Path() / "clip.avi";
        if (std::system(
                ("ffmpeg -nostdin -loglevel error -y " + src + " -c:v mpeg2video '" + mpg.string() + "'").c_str()) ||
            std::system(("ffmpeg -nostdin -loglevel error -y " + src + " -c:v mjpeg '" + avi.string() + "'").c_str()))
            GTEST_SKIP() << "ffmpeg cannot make the clips";
        std::ifstream in(mpg, std::ios::binary);
        const Bytes stream((std::istreambuf_iterator<char>(in)), {});
        dcm = temp.Path() / "video.dcm";
        // The object wraps the very bytes of the .mpg clip, which is why its duration can later be
        // checked against that clip.
        const Bytes object = Mpeg2Dicom(stream);
        std::ofstream(dcm, std::ios::binary).write(reinterpret_cast<const char*>(object.data()), long(object.size()));
        RegisterDicomVideoSource();
    }
    // Gives 0 when ffprobe cannot be started or prints nothing, since the zeroed line then
    // converts to 0. The duration check then fails instead of passing unnoticed.
    double Probe(const fs::path& f) {
        FILE* p =
            popen(("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + f.string() + "'").c_str(), "r");
        char line[64] = {};
        if (p) {
            if (!std::fgets(line, sizeof line, p)) line[0] = 0;
            pclose(p);
        }
        return std::atof(line);
    }
    void OpensAndSeeks(const fs::path& file, bool mpeg2Dicom) {
        const auto name =
            FullScreenMediaName(orvo::forms::FromUtf8(file.string()), mpeg2Dicom, orvo::forms::FromUtf8(temp.path()));
        ASSERT_TRUE(name);
        EnginePlayer player;
        // With automatic start off, playback begins only at the explicit Play below, so the
        // position is under the test's control.
        player.p.SetAutoStart(false);
        ASSERT_TRUE(player.SetFileName(*name)) << file;
        EXPECT_NEAR(player.Duration(), Probe(mpeg2Dicom ? mpg : file), 0.05);
        ASSERT_TRUE(player.p.Play());
        // Right arrow (39) from 9.6: a plain step of one second would give 10.6, beyond the clip.
        // The expected 10 is the whole second still inside it.
        player.SetCurrentPosition(9.6);
        SendMediaPlayerCode(player, 39);
        EXPECT_DOUBLE_EQ(player.CurrentPosition(), 10);
        EXPECT_NE(player.PlayState(), 2);  // seeking leaves it paused
        player.SetCurrentPosition(0.4);
        // Left arrow (37) from 0.4 must stop at 0 and not go negative.
        SendMediaPlayerCode(player, 37);
        EXPECT_DOUBLE_EQ(player.CurrentPosition(), 0);
        // End (35) goes to the exact duration, not to a whole second.
        SendMediaPlayerCode(player, 35);
        EXPECT_NEAR(player.CurrentPosition(), player.Duration(), 1e-6);
    }

    orvo_test::TempDir temp{"orvo-fullscreen-player"};
    fs::path mpg, avi, dcm;
};

TEST_F(FullScreenPlayer, MpegClip) { OpensAndSeeks(mpg, false); }
TEST_F(FullScreenPlayer, AviClip) { OpensAndSeeks(avi, false); }
TEST_F(FullScreenPlayer, Mpeg2DicomObjectPlaysFromTheStreamOurCodeReads) { OpensAndSeeks(dcm, true); }

}  // namespace
