// Lossless JPEG-LS frames of one component are decoded by our own decoder: the
// same samples as CharLS gives at every precision, sample range, threshold and
// width, runs to a line's end and broken by either kind of sample included; a
// damaged stream, and a form ours leaves alone, give CharLS's own result.
#include <gtest/gtest.h>

#include <charls/charls.h>

#include <random>
#include <string>
#include <vector>

#include "kivra/codecs/DC3DecodeError.h"
#include "kivra/codecs/DC3DibHelpers.h"
#include "kivra/codecs/DC3FrameCodecs.h"
#include "platform/win32/windows.h"
#include "tests/kivra/support/decode_support.h"

namespace {

using decodetest::Damaged;
using Result = decodetest::Outcome;
constexpr auto Take = decodetest::TakeOutcome;

struct Frame {
    std::vector<uint8_t> stream;
    FrameLayout layout;
};

RGBQUAD gGray[256];
constexpr auto kOk = charls::jpegls_errc::success;

Result Ours(const Frame& f) { return Take(DecodeJpegLsFrame(f.stream.data(), f.stream.size(), f.layout)); }
Result Library(const Frame& f) {
    return Take(dc3codec::DecodeJpegLsWithLibrary(f.stream.data(), f.stream.size(), f.layout));
}
bool TakenByOurs(const Frame& f) {
    bool declined = true;
    if (HBITMAP bm = dc3codec::DecodeJpegLsGray(f.stream.data(), f.stream.size(), f.layout, &declined))
        DeleteObject(bm);
    return !declined;
}

struct Coding {
    int bits, width, height;
    charls_jpegls_pc_parameters preset;  // zeros: the defaults
    int nearLossless;
};

// A picture of ramps, noise, flat patches (runs, some to the line's end) and
// jumps between the range's ends (so that errors wrap), encoded by CharLS.
Frame Encoded(const Coding& c, uint32_t seed) {
    std::mt19937 random(seed);
    const int top = c.preset.maximum_sample_value ? c.preset.maximum_sample_value : (1 << c.bits) - 1;
    const int bytes = c.bits > 8 ? 2 : 1;
    std::vector<uint8_t> pixels(size_t(c.width) * size_t(c.height) * size_t(bytes));
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const int band = (x / 9 + y / 4) % 5;
            int v = band == 0   ? (x * 37 + y * 11) % (top + 1)
                    : band == 1 ? int(random() % uint32_t(top + 1))
                    : band == 2 ? (y % 3 == 0 ? top / 3 : top / 3 + int(random() % 2))
                    : band == 3 ? ((x + y) % 2 ? top : 0)
                                : (x > c.width / 2 ? top / 2 : top / 2 + int(random() % 3));
            const size_t i = size_t(y) * size_t(c.width) + size_t(x);
            if (bytes == 1) pixels[i] = uint8_t(v);
            else reinterpret_cast<uint16_t*>(pixels.data())[i] = uint16_t(v);
        }
    Frame f;
    f.layout.rows = c.height;
    f.layout.columns = c.width;
    f.layout.bitCount = 8 * bytes;
    dc3dib::GrayRamp(gGray);
    f.layout.colours = gGray;
    charls_jpegls_encoder* e = charls_jpegls_encoder_create();
    const charls_frame_info info{uint32_t(c.width), uint32_t(c.height), c.bits, 1};
    size_t size = 0;
    bool ok = charls_jpegls_encoder_set_frame_info(e, &info) == kOk &&
              charls_jpegls_encoder_set_near_lossless(e, c.nearLossless) == kOk &&
              charls_jpegls_encoder_set_preset_coding_parameters(e, &c.preset) == kOk &&
              charls_jpegls_encoder_get_estimated_destination_size(e, &size) == kOk;
    f.stream.resize(size);
    ok = ok && charls_jpegls_encoder_set_destination_buffer(e, f.stream.data(), size) == kOk &&
         charls_jpegls_encoder_encode_from_buffer(e, pixels.data(), pixels.size(), 0) == kOk &&
         charls_jpegls_encoder_get_bytes_written(e, &size) == kOk;
    charls_jpegls_encoder_destroy(e);
    f.stream.resize(ok ? size : 0);
    return f;
}

}  // namespace

TEST(JpegLsGray, OurDecodeIsTheLibrarys) {
    const Coding cases[] = {
        {16, 127, 9, {}, 0}, {16, 1, 1, {}, 0},
        {16, 1, 6, {}, 0},   {16, 64, 40, {}, 0},
        {12, 33, 7, {}, 0},  {12, 40, 20, {4095, 9, 30, 200, 20}, 0},  // thresholds and reset of its own
        {10, 65, 11, {}, 0}, {9, 31, 5, {}, 0},
        {8, 64, 20, {}, 0},  {8, 50, 13, {255, 5, 10, 40, 100}, 0},
        {5, 30, 10, {}, 0},  {3, 17, 9, {}, 0},
        {2, 21, 8, {}, 0},
    };
    int seed = 1;
    for (const Coding& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.width << "x" << c.height << ", MAXVAL "
                                        << c.preset.maximum_sample_value << ", reset " << c.preset.reset_value);
        const Frame f = Encoded(c, uint32_t(seed++));
        ASSERT_FALSE(f.stream.empty());
        EXPECT_TRUE(TakenByOurs(f));
        const Result want = Library(f);
        ASSERT_TRUE(want.error.empty()) << want.error;
        EXPECT_TRUE(Ours(f) == want);
    }
}

// Forms ours leaves to the library decode exactly as before: near-lossless
// coding, a largest sample short of the precision's (which the library codes
// in its own way), a reset past a byte, a frame the data set does not describe.
TEST(JpegLsGray, OtherFormsAreTheLibrarys) {
    const Coding cases[] = {
        {12, 40, 20, {}, 3},
        {12, 40, 20, {3000, 0, 0, 0, 0}, 0},
        {12, 40, 20, {1023, 0, 0, 0, 0}, 0},
        {12, 30, 10, {4095, 0, 0, 0, 300}, 0},
    };
    int seed = 50;
    for (const Coding& c : cases) {
        Frame f = Encoded(c, uint32_t(seed++));
        ASSERT_FALSE(f.stream.empty());
        EXPECT_FALSE(TakenByOurs(f));
        EXPECT_TRUE(Ours(f) == Library(f));
    }
    Frame f = Encoded({16, 20, 10, {}, 0}, 60);
    f.layout.columns = 21;
    EXPECT_FALSE(TakenByOurs(f));
    EXPECT_TRUE(Ours(f) == Library(f));
    EXPECT_FALSE(Ours(f).error.empty());
}

// Cut short anywhere, or with bytes changed, a stream decodes or fails exactly
// as CharLS alone makes it: ours takes only what it can decode whole.
TEST(JpegLsGray, ADamagedStreamGivesTheLibrarysResult) {
    for (int bits : {16, 8}) {
        const Frame f = Encoded({bits, 45, 30, {}, 0}, 7);
        ASSERT_FALSE(f.stream.empty());
        std::vector<Frame> damaged;
        for (std::vector<uint8_t>& stream : Damaged(f.stream, 11, 300))
            damaged.push_back({std::move(stream), f.layout});
        Frame padded = f;  // an even-length pad after the end-of-image marker
        padded.stream.push_back(0);
        damaged.push_back(padded);
        decodetest::ExpectTheLibrarysOutcomes(damaged, Ours, Library, TakenByOurs, std::to_string(bits) + " bits, ");
        EXPECT_TRUE(TakenByOurs(padded));
    }
}
