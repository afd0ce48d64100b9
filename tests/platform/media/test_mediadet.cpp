// The media detector against FFmpeg's own decode: tiny elementary streams made
// with the ffmpeg tool, first picture compared with ffmpeg's BGR output.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>
#include "platform/media/mediadet.h"

namespace {

// One folder serves the whole process, made on the first call. The process id in its name keeps
// test programs that run side by side apart.
std::string TempPath(const std::string& name) {
    // Removed again when the test program ends.
    struct Dir {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("orvo_mediadet_" + std::to_string(getpid()));
        Dir() { std::filesystem::create_directories(path); }
        ~Dir() {
            // The overload with an error code reports a failure instead of throwing; an exception
            // that left this destructor would end the program.
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Dir dir;
    return (dir.path / name).string();
}

// True only for exit code 0. All output is dropped, so a missing tool or encoder shows in this
// result alone.
bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

struct Case {
    const char* name;
    const char* encoder;  // ffmpeg options making the elementary stream
    int codec;
};

std::ostream& operator<<(std::ostream& o, const Case& c) { return o << c.name; }

class FirstPicture : public ::testing::TestWithParam<Case> {};

TEST_P(FirstPicture, MatchesFfmpegDecode) {
    if (!Shell("command -v ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    const Case& c = GetParam();
    const std::string stream = TempPath(std::string(c.name) + ".es"), raw = TempPath(std::string(c.name) + ".bgr");
    if (!Shell("ffmpeg -nostdin -y -f lavfi -i testsrc=size=64x48:rate=10 -frames:v 5 " + std::string(c.encoder) + " " +
               stream))
        GTEST_SKIP() << "ffmpeg cannot encode " << c.name;
    ASSERT_TRUE(Shell("ffmpeg -nostdin -y -i " + stream + " -frames:v 1 -f rawvideo -pix_fmt bgr24 " + raw));
    const std::vector<uint8_t> bytes = ReadAll(stream), expected = ReadAll(raw);
    // Raw bgr24 has neither header nor row padding, so one picture is exactly 64 * 48 * 3 = 9216
    // bytes. A file that could not be read gives an empty vector and stops here.
    ASSERT_EQ(expected.size(), 64u * 48u * 3u);
    BYTE* dib = nullptr;
    DWORD size = 0;
    ASSERT_EQ(MediaDetFirstPicture(bytes.data(), bytes.size(), c.codec, &dib, &size), S_OK) << MediaDetLastError();
    BITMAPINFOHEADER h;
    // Copied out rather than cast, since a byte buffer promises no alignment for the header's
    // fields.
    std::memcpy(&h, dib, sizeof h);
    EXPECT_EQ(h.biWidth, 64);
    EXPECT_EQ(h.biHeight, 48);  // bottom-up
    EXPECT_EQ(h.biBitCount, 24);
    // A row of 64 * 3 = 192 bytes is already a multiple of 4, so the DIB needs no row padding
    // either.
    ASSERT_EQ(size, sizeof h + 64u * 3u * 48u);
    int worst = 0;
    for (int y = 0; y < 48; ++y) {
        // Picture row 0 is the last row in the DIB, 47 * 192 = 9024 bytes after the header, but
        // the first in ffmpeg's output.
        const uint8_t* ours = dib + sizeof h + size_t(47 - y) * 64 * 3;
        const uint8_t* theirs = expected.data() + size_t(y) * 64 * 3;
        for (int i = 0; i < 64 * 3; ++i) worst = std::max(worst, std::abs(ours[i] - theirs[i]));
    }
    // Two decoders may round the step from YUV to BGR differently, so a byte may be off by up to
    // 2.
    EXPECT_LE(worst, 2);
    MediaDetFree(dib);
}

INSTANTIATE_TEST_SUITE_P(Codecs, FirstPicture,
                         ::testing::Values(Case{"mpeg2", "-c:v mpeg2video -f mpeg2video", MEDIADET_MPEG2},
                                           // FFmpeg's default for MPEG-2: a program stream around the video
                                           Case{"mpeg2_program", "-c:v mpeg2video -f mpeg", MEDIADET_MPEG2},
                                           Case{"mpeg2_transport", "-c:v mpeg2video -f mpegts", MEDIADET_MPEG2},
                                           Case{"h264", "-c:v libx264 -pix_fmt yuv420p -f h264", MEDIADET_H264},
                                           Case{"hevc", "-c:v libx265 -pix_fmt yuv420p -f hevc", MEDIADET_HEVC}));

TEST(MediaDet, RefusesWhatIsNoPicture) {
    std::vector<uint8_t> noise(4096);
    // A fixed pattern gives every run the same bytes: i = 0 gives 7, i = 1 gives 138, and i = 2
    // gives 269, which wraps to 13.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 131 + 7);
    BYTE* dib = nullptr;
    DWORD size = 0;
    EXPECT_EQ(MediaDetFirstPicture(noise.data(), noise.size(), MEDIADET_MPEG2, &dib, &size), HRESULT(0x80040200));
    EXPECT_EQ(dib, nullptr);
    // Bad arguments are told apart from bad data: null input or an unknown codec is E_INVALIDARG,
    // a null result pointer is E_POINTER.
    EXPECT_EQ(MediaDetFirstPicture(nullptr, 10, MEDIADET_H264, &dib, &size), E_INVALIDARG);
    EXPECT_EQ(MediaDetFirstPicture(noise.data(), noise.size(), 99, &dib, &size), E_INVALIDARG);
    EXPECT_EQ(MediaDetFirstPicture(noise.data(), noise.size(), MEDIADET_MPEG2, nullptr, &size), E_POINTER);
}

}  // namespace
