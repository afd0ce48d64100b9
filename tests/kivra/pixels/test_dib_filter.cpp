// 3 x 3 filters, sharpening and the custom kernel.
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>

#include "kivra/pixels/dib_test_util.h"
#include "kivra/pixels/Dib.h"
#include "kivra/pixels/DibFilter.h"

using dibtest::TestDib;

namespace {

void Run8(int id, TestDib& src, TestDib& dst, const RECT* roi = nullptr) {
    const FilterTableEntry* f = FindFilter(id);
    ASSERT_NE(f, nullptr) << id;
    f->apply8(dst.info(), dst.bits(), src.info(), src.bits(), roi);
}

}  // namespace

TEST(DibFilter, UniformImagesAndEdgeDetectors) {
    struct Case {
        int id;
        bool unchanged;
        int flag;
    };
    const Case cases[] = {{1, true, 0},  {2, true, 0},   {3, true, 0},   {4, true, 0},  {5, true, 0},  {18, true, 0},
                          {13, true, 0}, {14, true, 0},  {15, true, 0},  {6, false, 1}, {7, false, 1}, {8, false, 1},
                          {9, false, 1}, {10, false, 1}, {11, false, 1}, {12, false, 1}};
    for (int bits : {8, 24, 32}) {
        TestDib src(7, 5, bits);
        src.Fill([&](int, int) { return bits == 8 ? 90u : 0x5A5A5A5Au & (bits == 24 ? 0xFFFFFF : 0xFFFFFFFF); });
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "bits " << bits << " id " << c.id);
            TestDib dst(7, 5, bits);
            Run8(c.id, src, dst);
            EXPECT_EQ(FindFilter(c.id)->flag, c.flag);
            // The edge columns are copied unchanged; the interior follows the filter.
            EXPECT_EQ(dst.Get(3, 2), c.unchanged ? src.Get(3, 2) : 0u);
            EXPECT_EQ(dst.Get(0, 2), src.Get(0, 2));
            EXPECT_TRUE(dst.PaddingIntact());
        }
    }
    EXPECT_EQ(FindFilter(16), nullptr);
    EXPECT_EQ(FindFilter(17), nullptr);
}

TEST(DibFilter, KnownResponses) {
    TestDib dot(5, 5, 8), out(5, 5, 8);
    dot.Set(2, 2, 255);
    Run8(4, dot, out);  // plkSharpen
    EXPECT_EQ(out.Get(2, 2), 255u);
    EXPECT_EQ(out.Get(2, 1), 0u);
    EXPECT_EQ(out.Get(1, 2), 0u);

    TestDib step(6, 3, 8), lp(6, 3, 8);
    step.Fill([](int x, int) { return x < 3 ? 0 : 100; });
    Run8(8, step, lp);  // plkLp1 sees only the left neighbour
    EXPECT_EQ(lp.Get(3, 1), 200u);
    EXPECT_EQ(lp.Get(2, 1), 0u);

    // The top row uses itself as its row above.
    TestDib rows(3, 3, 8), avg(3, 3, 8);
    rows.Fill([](int, int y) { return y == 0 ? 90 : 0; });
    Run8(1, rows, avg);
    EXPECT_EQ(avg.Get(1, 0), 60u);  // (6 x 90) / 9

    // A ROI inside the image filters its first column with the real neighbours;
    // one touching the left edge leaves column 0 as it was.
    TestDib ramp(6, 3, 8), in(6, 3, 8), left(6, 3, 8);
    ramp.Fill([](int x, int) { return x * 30; });
    RECT inner{2, 0, 4, 3}, atLeft{0, 0, 2, 3};
    Run8(1, ramp, in, &inner);
    Run8(1, ramp, left, &atLeft);
    EXPECT_EQ(in.Get(2, 1), 60u);
    EXPECT_EQ(in.Get(1, 1), 0u);  // outside the ROI: not written
    EXPECT_EQ(left.Get(0, 1), 0u);
    EXPECT_EQ(left.Get(1, 1), 30u);
}

TEST(DibFilter, SixteenBitLimits) {
    TestDib u(5, 3, 16), uo(5, 3, 16);
    u.Fill([](int x, int) { return x < 2 ? 0 : 4000; });
    FindFilter(10)->apply16(uo.info(), uo.bits(), u.info(), u.bits(), nullptr, FALSE, 0, 4095);
    EXPECT_EQ(uo.Get(2, 1), 4095u);  // Sobel 16000 limited
    EXPECT_TRUE(uo.PaddingIntact());

    // Signed, min -1000: a horizontal response of -1500 is reflected to -500.
    TestDib s(3, 3, 16), so(3, 3, 16);
    s.Fill([](int, int y) { return uint16_t(y == 0 ? 250 : 0); });  // 2 x (0 - 750) = -1500
    FindFilter(6)->apply16(so.info(), so.bits(), s.info(), s.bits(), nullptr, TRUE, -1000, 3000);
    EXPECT_EQ(int16_t(so.Get(1, 1)), -500);
    // plkSharpen clamps to [min, max].
    FindFilter(4)->apply16(so.info(), so.bits(), s.info(), s.bits(), nullptr, TRUE, -1000, 3000);
    EXPECT_EQ(int16_t(so.Get(1, 1)), -250);
    EXPECT_EQ(int16_t(so.Get(1, 0)), 500);
    FindFilter(4)->apply16(so.info(), so.bits(), s.info(), s.bits(), nullptr, TRUE, -100, 300);
    EXPECT_EQ(int16_t(so.Get(1, 1)), -100);
    EXPECT_EQ(int16_t(so.Get(1, 0)), 300);
}

TEST(DibFilter, SharpenAndCustomKernel) {
    TestDib src(5, 5, 8), out(5, 5, 8);
    src.Fill([](int x, int y) { return (x == 2 && y == 2) ? 100 : 90; });
    SharpenApply8(out.info(), out.bits(), src.info(), src.bits(), nullptr, 32);
    EXPECT_EQ(out.Get(2, 2), 110u);
    SharpenApply8(out.info(), out.bits(), src.info(), src.bits(), nullptr, 0);
    EXPECT_EQ(out.block(), src.block());

    TestDib s16(5, 5, 16), o16(5, 5, 16);
    s16.Fill([](int x, int y) { return (x == 2 && y == 2) ? 1000 : 900; });
    SharpenApply16(o16.info(), o16.bits(), s16.info(), s16.bits(), nullptr, 32, FALSE, 0, 4095);
    EXPECT_EQ(o16.Get(2, 2), 1100u);

    TestDib noise(7, 5, 24), avg(7, 5, 24), table(7, 5, 24), direct(7, 5, 24);
    noise.Fill([](int x, int y) { return uint32_t((x * 7919 + y * 104729) * 2654435761u) & 0xFFFFFF; });
    const int ones[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    Run8(1, noise, avg);
    Filter33Table8(table.info(), table.bits(), noise.info(), noise.bits(), nullptr, ones, 1, 9, 0);
    Filter33Direct8(direct.info(), direct.bits(), noise.info(), noise.bits(), nullptr, ones, 1, 9, 0);
    EXPECT_EQ(table.block(), avg.block());
    EXPECT_EQ(direct.block(), avg.block());

    const int centre[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    TestDib g(4, 3, 8), plus(4, 3, 8);
    g.Fill([](int x, int) { return x == 3 ? 250 : 5; });
    RECT roi{1, 0, 3, 3};
    Filter33Direct8(plus.info(), plus.bits(), g.info(), g.bits(), &roi, centre, 1, 1, 10);
    EXPECT_EQ(plus.Get(1, 1), 15u);
    TestDib sat(4, 3, 8);
    Filter33Table8(sat.info(), sat.bits(), g.info(), g.bits(), nullptr, centre, 1, 1, 10);
    EXPECT_EQ(sat.Get(2, 1), 15u);
    EXPECT_EQ(sat.Get(3, 1), 250u);  // edge column copied
    // A divisor of 0 divides by nothing instead of faulting.
    Filter33Table8(sat.info(), sat.bits(), g.info(), g.bits(), nullptr, centre, 3, 0, 0);
    EXPECT_EQ(sat.Get(1, 1), 15u);
    const int c16[9] = {0, 0, 0, 0, 2, 0, 0, 0, 0};
    Filter33Apply16(o16.info(), o16.bits(), s16.info(), s16.bits(), nullptr, c16, 1, 0, 5, FALSE, 0, 1500);
    EXPECT_EQ(o16.Get(2, 2), 1500u);
    EXPECT_EQ(o16.Get(1, 1), 1500u);
    EXPECT_TRUE(o16.PaddingIntact());

    // Weights so large that the sum times the multiplier passes 64 bits: the
    // result stays at the end it runs to, and so does its negation.
    TestDib bright(3, 3, 16), big(3, 3, 16);
    bright.Fill([](int, int) { return 65535u; });
    const int huge[9] = {INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX};
    Filter33Apply16(big.info(), big.bits(), bright.info(), bright.bits(), nullptr, huge, 10000, 1, 0, FALSE, 0, 65535);
    EXPECT_EQ(big.Get(1, 1), 65535u);
    Filter33Apply16(big.info(), big.bits(), bright.info(), bright.bits(), nullptr, huge, 32767, -1, 0, FALSE, 0, 65535);
    EXPECT_EQ(big.Get(1, 1), 0u);
}

// Rank filters against ImageMagick's 3 x 3 statistics (inner pixels: the edge
// rules differ).
TEST(DibFilter, RankFiltersMatchImageMagick) {
    if (!dibtest::HaveTool(dibtest::kConvert)) GTEST_SKIP() << "ImageMagick missing";
    std::string dir = dibtest::TempDir();
    TestDib src(13, 9, 8);
    src.Fill([](int x, int y) { return uint32_t((x * 37 + y * 91 + x * y * 13) % 251); });
    dibtest::WritePnm(src, dir + "/rank.pgm");
    struct Case {
        int id;
        const char* stat;
    };
    for (Case c : {Case{15, "Median"}, Case{13, "Maximum"}, Case{14, "Minimum"}}) {
        SCOPED_TRACE(c.stat);
        ASSERT_EQ(dibtest::Run(std::string(dibtest::kConvert) + " " + dir + "/rank.pgm -statistic " + c.stat + " 3x3 " +
                               dir + "/rank_out.pgm"),
                  0);
        dibtest::Pnm ref;
        ASSERT_TRUE(dibtest::ReadPnm(dir + "/rank_out.pgm", &ref));
        TestDib out(13, 9, 8);
        Run8(c.id, src, out);
        for (int y = 1; y < 8; ++y)
            for (int x = 1; x < 12; ++x) ASSERT_EQ(out.Get(x, y), ref.At(x, y)) << x << "," << y;
    }
}

// Sharpening of large 16-bit images runs in bands on several threads and eight
// samples a step: every sample must be the formula's, 8 (a + 32) c - a (the
// eight neighbours), shifted down 8 bits and limited, with the edge columns
// copied and the top and bottom rows their own neighbours; for signed and
// unsigned samples, an amount too large for 32-bit sums, and a ROI.
TEST(DibFilter, SharpenLarge16MatchesTheFormula) {
    struct Case {
        bool isSigned;
        int amount, min, max;
        RECT roi;  // empty: the whole image
    };
    const Case cases[] = {{false, 40, 0, 4095, {}},
                          {true, 300, -32768, 32767, {}},
                          {false, 1000, 0, 65535, {}},
                          {true, 5000, -2000, 2000, {}},
                          {false, 77, 100, 60000, {3, 5, 2040, 1098}}};
    const int w = 2048, h = 1100;
    TestDib src(w, h, 16);
    src.Fill([](int x, int y) { return (uint32_t(x * 7919 + y * 104729) * 2654435761u) >> 16; });
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "signed " << c.isSigned << " amount " << c.amount);
        TestDib out(w, h, 16);
        out.Fill([](int, int) { return 0xBEEF; });
        const bool whole = c.roi.right == 0;
        SharpenApply16(out.info(), out.bits(), src.info(), src.bits(), whole ? nullptr : &c.roi, c.amount, c.isSigned,
                       c.min, c.max);
        const RECT r = whole ? RECT{0, 0, w, h} : c.roi;
        auto at = [&](int x, int y) -> long long {
            const uint32_t v = src.Get(x, std::clamp(y, 0, h - 1));
            return c.isSigned ? int16_t(v) : int(v);
        };
        int wrong = 0;
        for (int y = 0; y < h && wrong < 5; ++y)
            for (int x = 0; x < w && wrong < 5; ++x) {
                uint32_t expected = 0xBEEF;
                if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
                    if (x == 0 || x == w - 1) {
                        expected = src.Get(x, y);
                    } else {
                        const long long s8 = at(x - 1, y - 1) + at(x, y - 1) + at(x + 1, y - 1) + at(x - 1, y) +
                                             at(x + 1, y) + at(x - 1, y + 1) + at(x, y + 1) + at(x + 1, y + 1);
                        const long long v = (8 * (c.amount + 32) * at(x, y) - c.amount * s8) >> 8;
                        expected = uint16_t(std::clamp<long long>(v, c.min, c.max));
                    }
                }
                if (out.Get(x, y) != expected) {
                    ADD_FAILURE() << "sample " << x << "," << y << ": " << out.Get(x, y) << " not " << expected;
                    ++wrong;
                }
            }
    }
}
