// 12-bit sequential DCT frames of one component are decoded by our own
// decoder: the same samples as the 12-bit library gives at every quality (so
// coefficients from tiny to past the 32-bit range of its arithmetic) and size,
// and for a damaged stream the library's own result.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kivra/codecs/DC3DecodeError.h"
#include "kivra/codecs/DC3DibHelpers.h"
#include "kivra/codecs/DC3JpegCodec.h"
#include "kivra/codecs/DC3JpegCodecInternal.h"
#include "platform/win32/windows.h"
#include "tests/kivra/support/decode_support.h"

namespace {

using decodetest::Damaged;
using Result = decodetest::Outcome;
constexpr auto Take = decodetest::TakeOutcome;

dc3jpeg::DecodeRequest Request(const std::vector<uint8_t>& jpeg, int target = 0) {
    dc3jpeg::DecodeRequest rq;
    rq.data = jpeg.data();
    rq.length = jpeg.size();
    rq.targetWidth = rq.targetHeight = target;
    return rq;
}

Result Ours(const std::vector<uint8_t>& jpeg, int target = 0) {
    return Take(dc3jpeg::DecodeWith(Request(jpeg, target)));
}

// What the dispatch gave before ours: the 12-bit library for 12-bit DCT frame headers.
Result Library(const std::vector<uint8_t>& jpeg, int target = 0) {
    const dc3jpeg::DecodeRequest rq = Request(jpeg, target);
    dc3jpeg::FrameHeader fh;
    const bool deep = dc3jpeg::ParseFrameHeader(rq.data, rq.length, &fh) && (fh.marker == 0xC0 || fh.marker == 0xC1) &&
                      fh.precision == 12;
    return Take(deep ? dc3jpeg::DecodeIjg12(rq) : dc3jpeg::DecodeWith(rq));
}

bool TakenByOurs(const std::vector<uint8_t>& jpeg, int target = 0) {
    bool declined = true;
    if (HBITMAP bm = dc3jpeg::DecodeDct12Gray(Request(jpeg, target), &declined)) DeleteObject(bm);
    return !declined;
}

// A 12-bit gray picture of ramps, noise, flat patches (blocks of the DC alone)
// and stripes between the range's ends (which overshoot the range after the
// inverse DCT), encoded by the library at the given quality.
std::vector<uint8_t> Encoded(int width, int height, int quality, uint32_t seed) {
    std::mt19937 random(seed);
    const decodetest::Gray16Dib dib = decodetest::Gray16(width, height, [&](int x, int y) {
        const int band = (x / 11 + y / 9) % 4;
        return band == 0   ? uint16_t((x * 97 + y * 31) % 4096)
               : band == 1 ? uint16_t(random() % 4096)
               : band == 2 ? uint16_t(y < height / 2 ? 700 : 3000)
                           : uint16_t(x % 2 ? 4095 : 0);
    });
    return decodetest::TakeBlock(EncodeJpegLossy(dib.Info(), dib.bits.data(), quality));
}

}  // namespace

TEST(JpegDct12, OurDecodeIsTheLibrarys) {
    uint32_t seed = 1;
    for (int quality : {100, 75, 20, 1})
        for (auto [width, height] : {std::pair{1, 1}, std::pair{8, 8}, std::pair{9, 7}, std::pair{33, 17},
                                     std::pair{64, 40}, std::pair{127, 3}}) {
            SCOPED_TRACE(testing::Message() << "quality " << quality << ", " << width << "x" << height);
            const std::vector<uint8_t> jpeg = Encoded(width, height, quality, seed++);
            ASSERT_FALSE(jpeg.empty());
            EXPECT_TRUE(TakenByOurs(jpeg));
            const Result want = Library(jpeg);
            ASSERT_TRUE(want.error.empty()) << want.error;
            EXPECT_TRUE(Ours(jpeg) == want);
        }
    // A thumbnail the library decodes at a reduced size is its own; one at full size ours.
    const std::vector<uint8_t> jpeg = Encoded(64, 40, 75, 99);
    EXPECT_FALSE(TakenByOurs(jpeg, 16));
    EXPECT_TRUE(Ours(jpeg, 16) == Library(jpeg, 16));
    EXPECT_TRUE(TakenByOurs(jpeg, 40));
    EXPECT_TRUE(Ours(jpeg, 40) == Library(jpeg, 40));
}

// The transform any processor runs gives what this processor's gives (which
// the decodes above hold to the library's): blocks of large coefficients and
// quantization values, whose sums wrap, and of flat columns and rows.
TEST(JpegDct12, TheTransformForAnyProcessorIsTheSame) {
    std::mt19937 random(5);
    int different = 0;
    for (int i = 0; i < 20000; ++i) {
        int16_t block[64] = {};
        int32_t quant[64];
        const int spread = i % 2 ? 2047 : 32767;
        for (int k = 0; k < 64; ++k) {
            quant[k] = 1 + int32_t(random() % (i % 3 ? 255 : 65535));
            if (random() % 3 == 0) block[k] = int16_t(int(random() % uint32_t(2 * spread + 1)) - spread);
        }
        if (i % 5 == 0)
            for (int k = 8; k < 64; ++k) block[k] = 0;  // every column flat
        if (i % 7 == 0)
            for (int k = 0; k < 64; ++k)
                if (k % 8) block[k] = 0;  // the first pass's rows flat
        uint16_t best[64], any[64];
        dc3jpeg::InverseDct12(block, quant, best, false);
        dc3jpeg::InverseDct12(block, quant, any, true);
        different += std::memcmp(best, any, sizeof best) != 0;
    }
    EXPECT_EQ(different, 0);
}

// Cut short anywhere, or with bytes changed, a stream decodes or fails exactly
// as the library alone makes it: ours takes only what it can decode whole.
TEST(JpegDct12, ADamagedStreamGivesTheLibrarysResult) {
    for (int quality : {90, 1}) {
        const std::vector<uint8_t> jpeg = Encoded(45, 30, quality, 7);
        ASSERT_FALSE(jpeg.empty());
        // The scan header's last three bytes are mended by the dispatch before
        // either decoder sees them: left alone here.
        size_t sos = 0;
        for (size_t i = 2; i + 1 < jpeg.size(); ++i)
            if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) sos = i;
        ASSERT_GT(sos, 0u);
        const size_t mended = sos + 2 + (size_t(jpeg[sos + 2]) << 8 | jpeg[sos + 3]) - 3;
        std::vector<std::vector<uint8_t>> damaged = Damaged(jpeg, 11, 300, mended, mended + 3);
        std::vector<uint8_t> restarts = jpeg;  // an interval of one block row: the library's to decode
        const uint8_t dri[] = {0xFF, 0xDD, 0x00, 0x04, 0x00, 6};
        restarts.insert(restarts.begin() + 2, std::begin(dri), std::end(dri));
        damaged.push_back(restarts);
        std::vector<uint8_t> filled = jpeg;  // fill bytes before the end-of-image marker, as some encoders leave
        filled.insert(filled.end() - 2, {0xFF, 0xFF});
        damaged.push_back(filled);
        const auto ours = [](const std::vector<uint8_t>& s) { return Ours(s); };
        const auto library = [](const std::vector<uint8_t>& s) { return Library(s); };
        const auto taken = [](const std::vector<uint8_t>& s) { return TakenByOurs(s); };
        decodetest::ExpectTheLibrarysOutcomes(damaged, ours, library, taken,
                                              "quality " + std::to_string(quality) + ", ");
        EXPECT_FALSE(TakenByOurs(restarts));
        EXPECT_TRUE(TakenByOurs(filled));
    }
}
