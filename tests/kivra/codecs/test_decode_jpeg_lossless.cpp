// Lossless frames of one 9- to 16-bit component are decoded by our own decoder:
// the same samples as the IJG library gives for every predictor, point
// transform and width, and for a damaged stream the library's own result.
// Frames a codec writes top-down into the section are turned over in place.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "kivra/codecs/DC3DecodeError.h"
#include "kivra/codecs/DC3DibHelpers.h"
#include "kivra/codecs/DC3FrameCodecs.h"
#include "kivra/codecs/DC3JpegCodec.h"
#include "kivra/codecs/DC3JpegCodecInternal.h"
#include "platform/win32/windows.h"
#include "tests/kivra/support/decode_support.h"

namespace {

using decodetest::Damaged;
using Result = decodetest::Outcome;
constexpr auto Take = decodetest::TakeOutcome;

dc3jpeg::DecodeRequest Request(const std::vector<uint8_t>& jpeg) {
    dc3jpeg::DecodeRequest rq;
    rq.data = jpeg.data();
    rq.length = jpeg.size();
    return rq;
}

Result Ours(const std::vector<uint8_t>& jpeg) { return Take(dc3jpeg::DecodeWith(Request(jpeg))); }

// What the dispatch gave before ours: the library for lossless 9- to 16-bit
// frame headers; anything else never reaches ours.
Result Library(const std::vector<uint8_t>& jpeg) {
    const dc3jpeg::DecodeRequest rq = Request(jpeg);
    dc3jpeg::FrameHeader fh;
    const bool deep = dc3jpeg::ParseFrameHeader(rq.data, rq.length, &fh) && (fh.marker == 0xC3 || fh.marker == 0xC7) &&
                      fh.precision > 8 && fh.precision <= 16;
    return Take(deep ? dc3jpeg::DecodeIjg16(rq) : dc3jpeg::DecodeWith(rq));
}

bool TakenByOurs(const std::vector<uint8_t>& jpeg) {
    bool declined = true;
    if (HBITMAP bm = dc3jpeg::DecodeLosslessGray(Request(jpeg), &declined)) DeleteObject(bm);
    return !declined;
}

// A 16-bit gray picture of smooth ramps, noise and runs at both extremes (so
// that predictions wrap), encoded losslessly by the library.
std::vector<uint8_t> Encoded(int width, int height, int predictor, int pointTransform, uint32_t seed) {
    std::mt19937 random(seed);
    const decodetest::Gray16Dib dib = decodetest::Gray16(width, height, [&](int x, int y) {
        const int band = (x / 7 + y / 5) % 4;
        return band == 0   ? uint16_t(x * 300 + y * 17)
               : band == 1 ? uint16_t(random())
               : band == 2 ? uint16_t((x + y) % 2 ? 65535 : 0)
                           : uint16_t(1000 + random() % 64);
    });
    return decodetest::TakeBlock(EncodeJpegLossless(dib.Info(), dib.bits.data(), predictor, pointTransform));
}

}  // namespace

TEST(JpegLossless, OurDecodeIsTheLibrarys) {
    for (int predictor = 1; predictor <= 7; ++predictor)
        for (int pointTransform : {0, 5})
            for (auto [width, height] : {std::pair{1, 1}, std::pair{33, 7}, std::pair{64, 40}, std::pair{127, 3}}) {
                SCOPED_TRACE(testing::Message() << "predictor " << predictor << ", point transform " << pointTransform
                                                << ", " << width << "x" << height);
                const std::vector<uint8_t> jpeg =
                    Encoded(width, height, predictor, pointTransform, uint32_t(predictor * 100 + width));
                ASSERT_FALSE(jpeg.empty());
                EXPECT_TRUE(TakenByOurs(jpeg));
                const Result want = Library(jpeg);
                ASSERT_TRUE(want.error.empty()) << want.error;
                EXPECT_TRUE(Ours(jpeg) == want);
            }
}

// Cut short anywhere, or with bytes changed, a stream decodes or fails exactly
// as the library alone makes it: ours takes only what it can decode whole.
TEST(JpegLossless, ADamagedStreamGivesTheLibrarysResult) {
    const std::vector<uint8_t> jpeg = Encoded(45, 30, 6, 0, 7);
    ASSERT_FALSE(jpeg.empty());
    std::vector<std::vector<uint8_t>> damaged = Damaged(jpeg, 11, 300);
    std::vector<uint8_t> restarts = jpeg;  // an interval of one row: the library's to decode
    const uint8_t dri[] = {0xFF, 0xDD, 0x00, 0x04, 0x00, 45};
    restarts.insert(restarts.begin() + 2, std::begin(dri), std::end(dri));
    damaged.push_back(restarts);
    decodetest::ExpectTheLibrarysOutcomes(damaged, Ours, Library, TakenByOurs, "");
    EXPECT_FALSE(TakenByOurs(restarts));
}

// A frame a codec wrote top-down at the section's stride ends bottom-up, the
// bytes past each row zeroed, at every height (the middle row of an odd one stays).
TEST(JpegLossless, RowsWrittenTopDownAreTurnedOver) {
    for (int height : {1, 2, 3, 6}) {
        const int64_t stride = 8, used = 5;
        std::vector<uint8_t> bits(size_t(stride * height));
        for (int y = 0; y < height; ++y)
            for (int64_t x = 0; x < stride; ++x) bits[size_t(y * stride + x)] = uint8_t(x < used ? y * 10 + x : 0xEE);
        dc3codec::TurnRows(bits.data(), int(used), height, 8);
        for (int y = 0; y < height; ++y)
            for (int64_t x = 0; x < stride; ++x)
                EXPECT_EQ(bits[size_t(y * stride + x)], x < used ? (height - 1 - y) * 10 + x : 0)
                    << "height " << height << ", row " << y << ", byte " << x;
    }
}
