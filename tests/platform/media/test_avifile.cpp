// AVIFile layer against FFmpeg's own tools: AVIs made by ffmpeg are read frame
// by frame and compared with ffmpeg's decode; AVIs we write are read back by
// ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/media/vfw.h"

namespace {

namespace fs = std::filesystem;

// The shell's "command -v" ends with status 0 when it finds the tool, so the exit status alone is
// the answer and its printed path is discarded.
bool Have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Collects what the command writes to standard output; standard error is not captured. A pipe that
// cannot be opened gives the same empty string as a command that prints nothing, and the exit
// status from pclose is dropped, so a caller notices a failure by checking the text.
std::string RunText(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// A file that cannot be opened yields an empty vector and no error, so callers that index into the
// result have to check its size first.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Fixture that gives a test a scratch directory and an initialised AVIFile library. Make and
// Decode put their output in that directory, so a test can name files freely without cleaning up
// after itself.
class AviFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp at once, and the test body does not run. Both tools are
        // needed, because some checks read properties with ffprobe and others compare pixels with
        // ffmpeg.
        if (!Have("ffmpeg") || !Have("ffprobe")) GTEST_SKIP() << "ffmpeg/ffprobe not installed";
        // The process id in the name keeps two test runs at the same time from overwriting or
        // deleting each other's files.
        dir_ = fs::temp_directory_path() / ("avifile_test_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        AVIFileInit();
    }
    void TearDown() override {
        AVIFileExit();
        // With an error_code, remove_all reports a failure through ec instead of throwing out of
        // TearDown. Setting KEEP_AVI_TEST to any value leaves the files in place for inspection.
        std::error_code ec;
        if (!std::getenv("KEEP_AVI_TEST")) fs::remove_all(dir_, ec);
    }
    std::string Path(const std::string& name) { return (dir_ / name).string(); }
    // testsrc frames: w x h, n frames at the given rate, with ffmpeg's codec options.
    std::string Make(const std::string& name, int w, int h, int n, const std::string& rate, const std::string& codec) {
        std::string out = Path(name);
        // The rate is passed as text so that a fraction such as 30000/1001 reaches ffmpeg
        // unrounded. With -y an existing file is overwritten, which lets a loop make the same name
        // again.
        std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc=size=" + std::to_string(w) + "x" + std::to_string(h) +
                          ":rate=" + rate + " -frames:v " + std::to_string(n) + " " + codec + " '" + out + "'";
        // EXPECT is used because the ASSERT macros need a function that returns void. A failed
        // command is therefore recorded while the caller carries on with the path.
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return out;
    }
    // ffmpeg's decode of every frame as top-down BGR24 rows.
    std::vector<uint8_t> Decode(const std::string& file) {
        // One file name serves every decode and is overwritten by the next, which works because
        // the bytes are read into memory before the function returns.
        std::string raw = Path("decoded.bgr");
        std::string cmd = "ffmpeg -v error -y -i '" + file + "' -f rawvideo -pix_fmt bgr24 '" + raw + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        return ReadAll(raw);
    }
    fs::path dir_;
};

// Colour of DIB pixel (x, y from the top) as B, G, R.
void PixelOf(const BITMAPINFOHEADER* h, int x, int y, uint8_t bgr[3]) {
    // Colour table and pixels are found by offset from the header, so the DIB must be one
    // contiguous block. biSize is used for the step because it is the header's own statement of
    // its length.
    const auto* base = reinterpret_cast<const uint8_t*>(h) + h->biSize;
    const uint8_t* table = base;
    // Zero in biClrUsed means a full table, so 8 bits give 1 << 8 = 256 entries. Deeper formats
    // are taken to have no table, and their pixels start right after the header.
    int colours = h->biBitCount <= 8 ? (h->biClrUsed ? int(h->biClrUsed) : 1 << h->biBitCount) : 0;
    const uint8_t* bits = base + colours * 4;
    // DIB rows are padded to a multiple of four bytes. For 33 pixels at 24 bits: (792 + 31) / 32 =
    // 25, times 4 = 100 bytes, of which 99 hold pixels.
    int stride = ((h->biWidth * h->biBitCount + 31) / 32) * 4;
    // Rows are stored bottom-up, so the top row is the last one in memory: with height 17, y = 0
    // reads stored row 16. This holds for a positive biHeight. The product is widened to 64 bits
    // before it is used as an offset.
    const uint8_t* row = bits + int64_t(h->biHeight - 1 - y) * stride;
    if (h->biBitCount == 8) {
        // The pixel is an index into four-byte table entries stored as blue, green, red and a
        // reserved byte, so the first three bytes are already in the wanted order.
        std::memcpy(bgr, table + row[x] * 4, 3);
    } else {
        std::memcpy(bgr, row + x * (h->biBitCount / 8), 3);
    }
}

// One encoding to read back. Uncompressed formats must match exactly, while JPEG decoders may
// round differently, hence the margin.
struct ReadCase {
    const char* name;
    const char* codec;
    int maxDiff;  // tolerated per-sample difference from ffmpeg's decode
};

// Compares each decoded sample with ffmpeg's own decode, after checking the size, length and rate
// that the file and stream headers report.
TEST_F(AviFileTest, FramesEqualFfmpegDecode) {
    const ReadCase cases[] = {
        {"raw24.avi", "-c:v rawvideo -pix_fmt bgr24", 0},
        {"pal8.avi", "-c:v rawvideo -pix_fmt pal8", 0},
        {"mjpeg.avi", "-c:v mjpeg -q:v 3", 6},
    };
    // The odd width leaves one byte of padding per 24-bit row and three per 8-bit row, so a reader
    // that forgets the padding shows skewed pictures. A width divisible by four would hide that.
    const int w = 33, h = 17, n = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = Make(c.name, w, h, n, "25", c.codec);
        std::vector<uint8_t> ref = Decode(file);
        // 33 * 17 * 3 * 5 = 8415 bytes. This must be an ASSERT because the loops below index ref
        // without a further check.
        ASSERT_EQ(ref.size(), size_t(w * h * 3 * n));
        PAVIFILE avi = nullptr;
        ASSERT_EQ(AVIFileOpenA(&avi, file.c_str(), OF_READ | OF_SHARE_DENY_WRITE, nullptr), AVIERR_OK);
        AVIFILEINFO fi{};
        ASSERT_EQ(AVIFileInfo(avi, &fi, sizeof fi), AVIERR_OK);
        EXPECT_EQ(fi.dwWidth, DWORD(w));
        EXPECT_EQ(fi.dwHeight, DWORD(h));
        EXPECT_EQ(fi.dwLength, DWORD(n));
        // The quotient is compared because the same rate can be stored as different pairs, such as
        // 25/1 or 50/2.
        EXPECT_FLOAT_EQ(float(fi.dwRate) / float(fi.dwScale), 25.0f);
        PAVISTREAM stream = nullptr;
        ASSERT_EQ(AVIFileGetStream(avi, &stream, streamtypeVIDEO, 0), AVIERR_OK);
        AVISTREAMINFO si{};
        ASSERT_EQ(AVIStreamInfo(stream, &si, sizeof si), AVIERR_OK);
        EXPECT_EQ(si.dwLength, DWORD(n));
        PGETFRAME reader = AVIStreamGetFrameOpen(stream, nullptr);
        ASSERT_TRUE(reader != nullptr);
        // Out of order on purpose: random access must land on the right frame.
        for (int f : {0, 1, 4, 2, 3, 3}) {
            // Going from 1 to 4 skips frames, 4 to 2 steps back, and the second 3 asks for the
            // frame just delivered. The returned pointer leads to header, table and pixels
            // together, which is what PixelOf expects.
            auto* dib = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(reader, f));
            ASSERT_TRUE(dib != nullptr) << f;
            ASSERT_EQ(dib->biWidth, w);
            ASSERT_EQ(dib->biHeight, h);
            int worst = 0;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    uint8_t bgr[3];
                    PixelOf(dib, x, y, bgr);
                    // ffmpeg's raw output has its frames one after another, top row first and
                    // without padding. Frame 1, row 2, column 3 starts at ((17 + 2) * 33 + 3) * 3
                    // = 1890.
                    const uint8_t* r = ref.data() + ((size_t(f) * h + y) * w + x) * 3;
                    for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(bgr[k]) - int(r[k])));
                }
            }
            EXPECT_LE(worst, c.maxDiff) << "frame " << f;
        }
        // Valid positions run from 0 to n - 1, so 5 is the first one past the end. Out-of-range
        // positions must give null, not the nearest frame.
        EXPECT_TRUE(AVIStreamGetFrame(reader, n) == nullptr);
        EXPECT_TRUE(AVIStreamGetFrame(reader, -1) == nullptr);
        // Released in the reverse order of acquisition: the reader, then its stream, then the
        // file.
        EXPECT_EQ(AVIStreamGetFrameClose(reader), AVIERR_OK);
        AVIStreamRelease(stream);
        AVIFileRelease(avi);
    }
}

// Checks that header values arrive exactly as stored, and how AVIStreamRead behaves for a size
// query, a full read, a short buffer and a position past the end.
TEST_F(AviFileTest, RateAndHandlerComeFromTheHeaders) {
    std::string file = Make("ntsc.avi", 16, 16, 3, "30000/1001", "-c:v mjpeg");
    PAVIFILE avi = nullptr;
    ASSERT_EQ(AVIFileOpenA(&avi, file.c_str(), OF_READ, nullptr), AVIERR_OK);
    AVIFILEINFO fi{};
    AVIFileInfo(avi, &fi, sizeof fi);
    // 30000 / 1001 is about 29.97003, well within the margin. The stream checks further down are
    // stricter and want the numerator and denominator unchanged.
    EXPECT_NEAR(double(fi.dwRate) / fi.dwScale, 29.97, 0.005);
    PAVISTREAM stream = nullptr;
    ASSERT_EQ(AVIFileGetStream(avi, &stream, streamtypeVIDEO, 0), AVIERR_OK);
    AVISTREAMINFO si{};
    AVIStreamInfo(stream, &si, sizeof si);
    EXPECT_EQ(si.fccType, streamtypeVIDEO);
    EXPECT_EQ(si.fccHandler, mmioFOURCC('M', 'J', 'P', 'G'));
    EXPECT_EQ(si.dwRate, 30000u);
    EXPECT_EQ(si.dwScale, 1001u);
    // Raw sample: size query, then the bytes (a JPEG image).
    LONG bytes = 0;
    // With a null buffer the call delivers no data and reports the sample's length in bytes, which
    // then sizes the vector for the real read.
    ASSERT_EQ(AVIStreamRead(stream, 1, 1, nullptr, 0, &bytes, nullptr), AVIERR_OK);
    // Besides being plausible for a JPEG image, this minimum makes reading sample[0] and sample[1]
    // valid and ensures that the 10-byte buffer below really is too small.
    ASSERT_GT(bytes, 100);
    std::vector<uint8_t> sample(static_cast<size_t>(bytes));
    LONG got = 0;
    ASSERT_EQ(AVIStreamRead(stream, 1, 1, sample.data(), bytes, &got, nullptr), AVIERR_OK);
    EXPECT_EQ(got, bytes);
    // A JPEG image begins with the marker FF D8, so these two bytes show that the compressed
    // sample was delivered and not a decoded picture.
    EXPECT_EQ(sample[0], 0xFF);
    EXPECT_EQ(sample[1], 0xD8);
    EXPECT_EQ(AVIStreamRead(stream, 1, 1, sample.data(), 10, &got, nullptr), AVIERR_BUFFERTOOSMALL);
    // The three frames are numbered 0 to 2, so position 3 is past the end and is refused even as a
    // size query.
    EXPECT_EQ(AVIStreamRead(stream, 3, 1, nullptr, 0, &got, nullptr), AVIERR_BADPARAM);
    AVIStreamRelease(stream);
    AVIFileRelease(avi);
}

TEST_F(AviFileTest, AudioOnlyFileHasNoVideoStream) {
    std::string file = Path("audio.avi");
    ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i sine=duration=0.2 -c:a pcm_s16le '" + file + "'").c_str()),
              0);
    PAVIFILE avi = nullptr;
    ASSERT_EQ(AVIFileOpenA(&avi, file.c_str(), OF_READ, nullptr), AVIERR_OK);
    PAVISTREAM stream = nullptr;
    // The file itself opens, so a missing kind of stream shows up here as AVIERR_NODATA with the
    // pointer left null. The audio request afterwards shows that the same open file stays usable.
    EXPECT_EQ(AVIFileGetStream(avi, &stream, streamtypeVIDEO, 0), AVIERR_NODATA);
    EXPECT_TRUE(stream == nullptr);
    EXPECT_EQ(AVIFileGetStream(avi, &stream, streamtypeAUDIO, 0), AVIERR_OK);
    AVIStreamRelease(stream);
    AVIFileRelease(avi);
}

TEST_F(AviFileTest, BadFilesFailToOpen) {
    std::string missing = Path("missing.avi");
    std::string text = Path("text.avi");
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before anything tries to open it. The other writes in this test rely on the same thing.
    std::ofstream(text) << "this is not a RIFF file at all";
    std::string good = Make("cut.avi", 16, 16, 3, "25", "-c:v rawvideo -pix_fmt bgr24");
    std::vector<uint8_t> bytes = ReadAll(good);
    std::string cut = Path("cut_header.avi");
    // A hundred bytes end inside the header list, before any stream format, so the RIFF signature
    // is valid but there is nothing complete to open.
    std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 100);
    // A list size far beyond the file.
    std::string lying = Path("lying.avi");
    std::vector<uint8_t> lie = bytes;
    // The RIFF tag, its size and the form type fill bytes 0 to 11 and the LIST tag fills 12 to 15,
    // so 16 to 19 hold the list's size. Little-endian, these bytes read as 0x7FFFFFFF.
    lie[16] = 0xFF, lie[17] = 0xFF, lie[18] = 0xFF, lie[19] = 0x7F;
    std::ofstream(lying, std::ios::binary)
        .write(reinterpret_cast<const char*>(lie.data()), std::streamsize(lie.size()));
    // A file that is not there must be told apart from one that is there but malformed: the first
    // gives AVIERR_FILEOPEN, the other three AVIERR_BADFORMAT.
    struct {
        std::string file;
        HRESULT hr;
    } cases[] = {
        {missing, AVIERR_FILEOPEN}, {text, AVIERR_BADFORMAT}, {cut, AVIERR_BADFORMAT}, {lying, AVIERR_BADFORMAT}};
    for (const auto& c : cases) {
        // Starting from a non-null value proves that the failing open itself clears the pointer.
        // Starting from null would pass even if it were left untouched.
        PAVIFILE avi = reinterpret_cast<PAVIFILE>(1);
        EXPECT_EQ(AVIFileOpenA(&avi, c.file.c_str(), OF_READ, nullptr), c.hr) << c.file;
        EXPECT_TRUE(avi == nullptr);
    }
}

// Frames written through a compressed stream, read back by ffprobe and ffmpeg.
struct WriteCase {
    const char* name;
    // Four characters, including the trailing space in "DIB ". It goes into both the stream header
    // and the compression options.
    const char* handler;
    int bits;
    const char* codecName;  // as ffprobe names it
    // Largest difference allowed for a single sample. Zero also selects the byte-for-byte
    // comparison through our own reader at the end of the test.
    int maxDiff;
    double maxMean;  // lossy: the odd-sized edge blocks may stray further than the mean
};

// Builds header, colour table and pixels in one block, the layout PixelOf reads. The pattern
// varies with x and with the frame number, so shifted pixels and swapped frames change the result.
std::vector<uint8_t> MakeDib(int w, int h, int bits, int frame) {
    int colours = bits == 8 ? 256 : 0;
    int stride = ((w * bits + 31) / 32) * 4;
    // The vector starts out zeroed and the pixel loop leaves the row padding alone, so padding is
    // always zero. Whole rows can then be compared with memcmp.
    std::vector<uint8_t> dib(sizeof(BITMAPINFOHEADER) + colours * 4 + size_t(stride) * h);
    BITMAPINFOHEADER hd{};
    hd.biSize = sizeof hd;
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biPlanes = 1;
    hd.biBitCount = WORD(bits);
    hd.biSizeImage = DWORD(stride * h);
    std::memcpy(dib.data(), &hd, sizeof hd);
    uint8_t* table = dib.data() + sizeof hd;
    for (int i = 0; i < colours; ++i) {
        // Entry 10 becomes blue 10, green 245, red 5. The channels run differently, so a table
        // with swapped channels does not match.
        table[i * 4] = uint8_t(i), table[i * 4 + 1] = uint8_t(255 - i), table[i * 4 + 2] = uint8_t(i / 2);
    }
    uint8_t* bitsp = table + colours * 4;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Here y counts stored rows, so y = 0 is the bottom of the picture. PixelOf does the
            // flip when it reads from the top.
            uint8_t* p = bitsp + y * stride + x * (bits / 8);
            if (bits == 8) {
                // The index moves by 8 per column and 16 per frame: column 3 of frame 2 gets 24 +
                // 32 = 56.
                p[0] = uint8_t((x * 8 + frame * 16) & 0xFF);
            } else {
                // Blue follows the column, green the stored row and red the frame, for example 148
                // in frame 2. A mix-up of axes, channels or frames thus shows in a different
                // channel.
                p[0] = uint8_t(x * 7 + frame), p[1] = uint8_t(y * 11), p[2] = uint8_t(128 + frame * 10);
            }
        }
    }
    return dib;
}

// Writes four frames through a compressed stream, lets ffprobe and ffmpeg judge the file, then
// opens it again with our own reader.
TEST_F(AviFileTest, WrittenFilesReadBackByFfmpeg) {
    const WriteCase cases[] = {
        {"w24.avi", "DIB ", 24, "rawvideo", 0, 0.0},
        {"w8.avi", "DIB ", 8, "rawvideo", 0, 0.0},
        {"wmjpg.avi", "MJPG", 24, "mjpeg", 64, 6.0},
    };
    // With 21 columns a 24-bit row has 63 bytes of pixels in a stride of 64, and an 8-bit row 21
    // in 24, so both depths exercise the padding.
    const int w = 21, h = 10, n = 4;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = Path(c.name);
        PAVIFILE avi = nullptr;
        ASSERT_EQ(AVIFileOpenA(&avi, file.c_str(), OF_CREATE | OF_SHARE_EXCLUSIVE | OF_WRITE, nullptr), AVIERR_OK);
        std::vector<uint8_t> first = MakeDib(w, h, c.bits, 0);
        auto* hd = reinterpret_cast<BITMAPINFOHEADER*>(first.data());
        AVISTREAMINFO si{};
        si.fccType = streamtypeVIDEO;
        si.fccHandler = mmioStringToFOURCC(c.handler, MMIO_TOUPPER);
        // The rate is dwRate / dwScale, here 3003 / 100 = 30.03 frames per second. So unusual a
        // value would not survive rounding to a common rate.
        si.dwScale = 100;
        si.dwRate = 3003;
        si.dwSuggestedBufferSize = hd->biSizeImage;
        si.rcFrame = {0, 0, w, h};
        PAVISTREAM raw = nullptr, packed = nullptr;
        ASSERT_EQ(AVIFileCreateStream(avi, &raw, &si), AVIERR_OK);
        AVICOMPRESSOPTIONS opts{};
        opts.fccType = streamtypeVIDEO;
        opts.fccHandler = si.fccHandler;
        opts.dwFlags = AVICOMPRESSF_VALID;
        ASSERT_EQ(AVIMakeCompressedStream(&packed, raw, &opts, nullptr), AVIERR_OK);
        // An 8-bit format carries 256 * 4 = 1024 bytes of colour table after the header. The same
        // number is the offset of the pixels inside each DIB below.
        LONG infoSize = LONG(sizeof(BITMAPINFOHEADER) + (c.bits == 8 ? 1024 : 0));
        ASSERT_EQ(AVIStreamSetFormat(packed, 0, first.data(), infoSize), AVIERR_OK);
        // The source pictures are kept because the decoded file is compared with them after
        // writing has finished.
        std::vector<std::vector<uint8_t>> frames;
        for (int f = 0; f < n; ++f) {
            frames.push_back(MakeDib(w, h, c.bits, f));
            // The stream gets pixels alone, since the format was set beforehand. The size from the
            // first header fits each frame because dimensions and depth do not change: 640 bytes
            // at 24 bits, 240 at 8.
            ASSERT_EQ(AVIStreamWrite(packed, f, 1, frames.back().data() + infoSize, LONG(hd->biSizeImage),
                                     AVIIF_KEYFRAME, nullptr, nullptr),
                      AVIERR_OK);
        }
        // Both streams and the file are released before the probe, so that writing is over when
        // other programs open the file.
        AVIStreamRelease(packed);
        AVIStreamRelease(raw);
        AVIFileRelease(avi);

        // With -count_frames ffprobe reads the stream and counts what it finds, so nb_read_frames
        // does not merely repeat the length in the header.
        std::string probe = RunText(
            "ffprobe -v error -select_streams v:0 -count_frames -show_entries "
            "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of default=nw=1 '" +
            file + "'");
        EXPECT_NE(probe.find(std::string("codec_name=") + c.codecName), std::string::npos) << probe;
        EXPECT_NE(probe.find("width=21"), std::string::npos) << probe;
        EXPECT_NE(probe.find("height=10"), std::string::npos) << probe;
        // 3003 and 100 have no common factor, so ffprobe's reduced fraction still shows the two
        // numbers as they were written.
        EXPECT_NE(probe.find("r_frame_rate=3003/100"), std::string::npos) << probe;
        EXPECT_NE(probe.find("nb_read_frames=4"), std::string::npos) << probe;
        std::vector<uint8_t> ref = Decode(file);
        // 21 * 10 * 3 * 4 = 2520 bytes; the indexing below depends on it.
        ASSERT_EQ(ref.size(), size_t(w * h * 3 * n));
        int worst = 0;
        double sum = 0;
        for (int f = 0; f < n; ++f) {
            auto* fh = reinterpret_cast<BITMAPINFOHEADER*>(frames[f].data());
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    uint8_t bgr[3];
                    PixelOf(fh, x, y, bgr);
                    const uint8_t* r = ref.data() + ((size_t(f) * h + y) * w + x) * 3;
                    for (int k = 0; k < 3; ++k) {
                        int d = std::abs(int(bgr[k]) - int(r[k]));
                        worst = std::max(worst, d);
                        // The sum runs over 2520 samples. The mean catches a picture that is
                        // slightly wrong everywhere, which the generous limit for a single sample
                        // would let through.
                        sum += d;
                    }
                }
            }
        }
        EXPECT_LE(worst, c.maxDiff);
        EXPECT_LE(sum / (w * h * 3 * n), c.maxMean);
        // Our reader: uncompressed files come back as stored and are named "DIB ".
        PAVIFILE back = nullptr;
        ASSERT_EQ(AVIFileOpenA(&back, file.c_str(), OF_READ, nullptr), AVIERR_OK);
        PAVISTREAM bs = nullptr;
        ASSERT_EQ(AVIFileGetStream(back, &bs, streamtypeVIDEO, 0), AVIERR_OK);
        AVISTREAMINFO bi{};
        AVIStreamInfo(bs, &bi, sizeof bi);
        EXPECT_EQ(bi.fccHandler, mmioStringToFOURCC(c.handler, MMIO_TOUPPER));
        EXPECT_EQ(bi.dwRate, 3003u);
        EXPECT_EQ(bi.dwScale, 100u);
        // Exact comparison makes sense for the uncompressed cases alone. Frame 2 is fetched
        // directly, without reading 0 and 1 first.
        if (c.maxDiff == 0) {
            PGETFRAME g = AVIStreamGetFrameOpen(bs, nullptr);
            ASSERT_TRUE(g != nullptr);
            auto* got = static_cast<uint8_t*>(AVIStreamGetFrame(g, 2));
            ASSERT_TRUE(got != nullptr);
            auto* gh = reinterpret_cast<BITMAPINFOHEADER*>(got);
            EXPECT_EQ(gh->biHeight, h);
            size_t infoBytes = sizeof(BITMAPINFOHEADER) + (c.bits == 8 ? 1024 : 0);
            // biSizeImage covers whole rows with their padding, so this is stricter than the pixel
            // comparison above, which skips the padding bytes.
            EXPECT_EQ(std::memcmp(got + infoBytes, frames[2].data() + infoBytes,
                                  reinterpret_cast<BITMAPINFOHEADER*>(frames[2].data())->biSizeImage),
                      0);
            if (c.bits == 8) {
                // A BITMAPINFOHEADER is 40 bytes long, so the 1024 bytes of colour table start
                // there.
                EXPECT_EQ(std::memcmp(got + 40, frames[2].data() + 40, 1024), 0);
            }
            AVIStreamGetFrameClose(g);
        }
        AVIStreamRelease(bs);
        AVIFileRelease(back);
    }
}

// Writes uncompressed pixels straight to a stream whose handler is PIMJ, without
// AVIMakeCompressedStream, then expects the tag to be kept and the frames to decode.
TEST_F(AviFileTest, PegasusTagsWriteAndReadAsMjpeg) {
    std::string file = Path("pimj.avi");
    std::vector<uint8_t> dib = MakeDib(16, 8, 24, 0);
    auto* hd = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    PAVIFILE avi = nullptr;
    ASSERT_EQ(AVIFileOpenA(&avi, file.c_str(), OF_CREATE | OF_WRITE, nullptr), AVIERR_OK);
    AVISTREAMINFO si{};
    si.fccType = streamtypeVIDEO;
    si.fccHandler = mmioFOURCC('P', 'I', 'M', 'J');
    si.dwScale = 1;
    si.dwRate = 10;
    PAVISTREAM s = nullptr;
    ASSERT_EQ(AVIFileCreateStream(avi, &s, &si), AVIERR_OK);
    ASSERT_EQ(AVIStreamSetFormat(s, 0, dib.data(), sizeof(BITMAPINFOHEADER)), AVIERR_OK);
    for (int f = 0; f < 2; ++f) {
        ASSERT_EQ(AVIStreamWrite(s, f, 1, dib.data() + sizeof(BITMAPINFOHEADER), LONG(hd->biSizeImage), AVIIF_KEYFRAME,
                                 nullptr, nullptr),
                  AVIERR_OK);
    }
    AVIStreamRelease(s);
    AVIFileRelease(avi);

    // The variables avi and s are used again here, which is possible because both objects were
    // released above.
    ASSERT_EQ(AVIFileOpenA(&avi, file.c_str(), OF_READ, nullptr), AVIERR_OK);
    ASSERT_EQ(AVIFileGetStream(avi, &s, streamtypeVIDEO, 0), AVIERR_OK);
    AVISTREAMINFO back{};
    AVIStreamInfo(s, &back, sizeof back);
    EXPECT_EQ(back.fccHandler, mmioFOURCC('P', 'I', 'M', 'J'));
    PGETFRAME reader = AVIStreamGetFrameOpen(s, nullptr);
    ASSERT_TRUE(reader != nullptr);
    auto* frame = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(reader, 1));
    ASSERT_TRUE(frame != nullptr);
    uint8_t got[3], want[3];
    // Row 3 from the top is stored row 8 - 1 - 3 = 4, so the source pixel is blue 35, green 44,
    // red 128. The margin of 12 allows for JPEG loss.
    PixelOf(frame, 5, 3, got);
    PixelOf(hd, 5, 3, want);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 12);
    AVIStreamGetFrameClose(reader);
    AVIStreamRelease(s);
    AVIFileRelease(avi);
}

// Letter case changes only under MMIO_TOUPPER, and text shorter than four characters is filled up
// with spaces, so "ab" becomes 'A', 'B', ' ', ' '.
TEST(AviFourcc, StringToFourcc) {
    EXPECT_EQ(mmioStringToFOURCC("mjpg", MMIO_TOUPPER), mmioFOURCC('M', 'J', 'P', 'G'));
    EXPECT_EQ(mmioStringToFOURCC("mjpg", 0), mmioFOURCC('m', 'j', 'p', 'g'));
    EXPECT_EQ(mmioStringToFOURCC("ab", MMIO_TOUPPER), mmioFOURCC('A', 'B', ' ', ' '));
    EXPECT_EQ(mmioStringToFOURCC("", 0), mmioFOURCC(' ', ' ', ' ', ' '));
}

}  // namespace

namespace {

// Damaged files: cut anywhere or with a lying frame format, they open or fail,
// and frames come back or are null, without a crash.
TEST_F(AviFileTest, DamagedFilesNeverCrash) {
    for (const char* codec : {"-c:v rawvideo -pix_fmt bgr24", "-c:v mjpeg"}) {
        std::string good = Make("damage.avi", 24, 16, 4, "25", codec);
        std::vector<uint8_t> bytes = ReadAll(good);
        std::vector<std::vector<uint8_t>> variants;
        // The cuts fall near the start, in the middle and 40 bytes before the end, so headers,
        // frame data and the tail are each hit. The min below keeps the end iterator inside the
        // vector.
        for (size_t cut : {size_t(300), bytes.size() / 2, bytes.size() - 40}) {
            variants.emplace_back(bytes.begin(), bytes.begin() + long(std::min(cut, bytes.size())));
        }
        auto strf = std::search(bytes.begin(), bytes.end(), "strf", "strf" + 4) - bytes.begin();
        // The largest positive 32-bit value provokes overflow in size calculations, 65535 is a
        // width far larger than the stored data, and zero gives empty rows.
        for (uint32_t lie : {0x7FFFFFFFu, 0xFFFFu, 0u}) {
            std::vector<uint8_t> v = bytes;
            // From the tag, 8 bytes skip the chunk's name and size, and 4 more skip biSize.
            std::memcpy(v.data() + strf + 8 + 4, &lie, 4);  // biWidth
            variants.push_back(v);
        }
        for (size_t i = 0; i < variants.size(); ++i) {
            SCOPED_TRACE(std::string(codec) + " variant " + std::to_string(i));
            std::string path = Path("damaged.avi");
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(variants[i].data()), std::streamsize(variants[i].size()));
            PAVIFILE avi = nullptr;
            // Refusing the file is an accepted outcome, and there is then nothing to release.
            // Otherwise each later step runs only if the one before it succeeded.
            if (AVIFileOpenA(&avi, path.c_str(), OF_READ, nullptr) != AVIERR_OK) continue;
            PAVISTREAM stream = nullptr;
            if (AVIFileGetStream(avi, &stream, streamtypeVIDEO, 0) == AVIERR_OK) {
                if (PGETFRAME reader = AVIStreamGetFrameOpen(stream, nullptr)) {
                    for (int f : {0, 3, 1, 2}) {
                        auto* dib = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(reader, f));
                        if (dib) {
                            // A null frame is acceptable, but a delivered one must not carry the
                            // absurd width 0x7FFFFFFF in its header.
                            EXPECT_LE(dib->biWidth, 65535);
                        }
                    }
                    AVIStreamGetFrameClose(reader);
                }
                // The size query may succeed or fail here, so its result is ignored; the call just
                // has to return.
                LONG bytesRead = 0;
                AVIStreamRead(stream, 2, 1, nullptr, 0, &bytesRead, nullptr);
                AVIStreamRelease(stream);
            }
            AVIFileRelease(avi);
        }
    }
}

}  // namespace
