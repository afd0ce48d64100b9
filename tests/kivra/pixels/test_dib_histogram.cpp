// Histograms, scanline statistics and adaptive equalisation.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kivra/pixels/dib_test_util.h"
#include "kivra/pixels/DibHistogram.h"

using dibtest::TestDib;

TEST(DibHistogram, CountsMatchAnIndependentTally) {
    TestDib g(13, 7, 8);
    g.Fill([](int x, int y) { return (x * x + 3 * y) % 256; });
    RECT roi{12, 6, 3, 2};  // reversed: normalised to (3, 2, 12, 6)
    DWORD counts[256];
    DibHistogram(g.info(), g.bits(), &roi, counts);
    std::vector<DWORD> want(256, 0);
    for (int y = 2; y < 6; ++y)
        for (int x = 3; x < 12; ++x) ++want[g.Get(x, y)];
    EXPECT_EQ(std::vector<DWORD>(counts, counts + 256), want);

    TestDib c(5, 3, 32);
    c.Fill([](int x, int y) { return 0xFF000000u | uint32_t(x << 16) | uint32_t(y << 8) | 200u; });
    DWORD rgb[768];
    DibHistogram(c.info(), c.bits(), nullptr, rgb);
    EXPECT_EQ(rgb[4], 3u);        // red 4 in one column
    EXPECT_EQ(rgb[256 + 2], 5u);  // green 2 in one row
    EXPECT_EQ(rgb[512 + 200], 15u);

    TestDib s(3, 3, 16);  // odd width: padding samples (0xA5A5) must not count
    const int v[9] = {4095, 16, 15, 0, 4096, -1, 2048, 4095, 17};
    for (int i = 0; i < 9; ++i) s.Set(i % 3, i / 3, uint16_t(v[i]));
    std::vector<DWORD> bins(256, 99);
    DibHistogram16(s.info(), s.bits(), nullptr, bins.data(), 0, 0, 4095, TRUE);
    EXPECT_EQ(bins[255], 2u);
    EXPECT_EQ(bins[1], 2u);  // 16 and 17
    EXPECT_EQ(bins[0], 2u);  // 15 and 0
    EXPECT_EQ(bins[128], 1u);
    DWORD total = 0;
    for (DWORD b : bins) total += b;
    EXPECT_EQ(total, 7u);  // 4096 and -1 are outside [lo, hi]
}

TEST(DibScanlines, SumAndStandardDeviation) {
    TestDib s(9, 4, 16);
    s.Fill([](int x, int y) { return uint16_t((x - 4) * 100 + y); });  // signed, sums to about 0 per row
    struct Case {
        std::vector<LONG> runs;
        int dx, dy;
    };
    const Case cases[] = {
        {{0, 0, 9}, 0, 0},  // a row whose values cancel out: the deviation is still there
        {{0, 1, 9, 0, 2, 9}, 0, 0},
        {{-5, 0, 10}, 0, 0},            // starts left of the image: 5 pixels
        {{2, 1, 3, 6, 2, 20}, 1, 1},    // moved, and cut at the right edge
        {{0, 10, 5, -20, 0, 5}, 0, 0},  // wholly outside
    };
    for (const Case& c : cases) {
        int n = int(c.runs.size() / 3);
        std::vector<double> values;
        for (int i = 0; i < n; ++i) {
            int y = c.runs[3 * i + 1] + c.dy;
            for (int k = 0; k < c.runs[3 * i + 2]; ++k) {
                int x = c.runs[3 * i] + c.dx + k;
                if (x >= 0 && x < 9 && y >= 0 && y < 4) values.push_back(int16_t(s.Get(x, y)));
            }
        }
        double sum = -1, dev = -1;
        int count = DibScanlinesStdDev(s.info(), s.bits(), TRUE, c.runs.data(), n, c.dx, c.dy, &sum, &dev);
        ASSERT_EQ(count, int(values.size()));
        double wantSum = 0, sq = 0;
        for (double v : values) wantSum += v;
        for (double v : values)
            sq +=
                (v - wantSum / std::max<size_t>(values.size(), 1)) * (v - wantSum / std::max<size_t>(values.size(), 1));
        EXPECT_DOUBLE_EQ(sum, wantSum);
        EXPECT_NEAR(dev, values.empty() ? 0 : std::sqrt(sq / values.size()), 1e-9);
        double sumOnly = -1;
        EXPECT_EQ(DibScanlinesSum(s.info(), s.bits(), TRUE, c.runs.data(), n, c.dx, c.dy, &sumOnly), count);
        EXPECT_DOUBLE_EQ(sumOnly, wantSum);
    }
    EXPECT_EQ(DibScanlinesStdDev(s.info(), s.bits(), TRUE, nullptr, 0, 0, 0, nullptr, nullptr), 0);

    // Uniform region: deviation 0; colour is measured in luminance.
    TestDib u(4, 4, 24);
    u.Fill([](int, int) { return 0x646464; });
    const LONG run[3] = {0, 0, 4};
    double sum = 0, dev = 1;
    EXPECT_EQ(DibScanlinesStdDev(u.info(), u.bits(), FALSE, run, 1, 0, 2, &sum, &dev), 4);
    EXPECT_EQ(dev, 0.0);
    EXPECT_EQ(sum, 4.0 * ((77 + 151 + 28) * 100 / 256));
}

TEST(DibEqualize, CodesAndUnwrittenColumns) {
    TestDib w100(100, 16, 16), o100(100, 16, 16), rgb(16, 16, 24);
    EXPECT_EQ(DibEqualizeAdaptive16(w100.info(), w100.bits(), o100.info(), o100.bits(), 0, 4095), -3);
    EXPECT_EQ(DibEqualizeAdaptive8(rgb.info(), rgb.bits(), rgb.info(), rgb.bits()), -9);
    WORD tiny[64] = {};
    struct Case {
        int rx, ry, min, max, want;
    };
    for (Case c : {Case{17, 8, 0, 10, -1}, Case{8, 17, 0, 10, -2}, Case{1, 8, 0, 10, -7}, Case{8, 8, 5, 5, -6}}) {
        EXPECT_EQ(Clahe16(tiny, tiny, 8, 8, c.min, c.max, c.rx, c.ry, 128, 2.0f), c.want);
    }
    EXPECT_EQ(Clahe16(tiny, tiny, 8, 12, 0, 10, 8, 8, 128, 2.0f), -4);
    // A clip limit below the mean count leaves excess that no bin can take: it ends.
    std::vector<WORD> ramp(64 * 64), out(64 * 64);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = WORD(i % 700);
    EXPECT_EQ(Clahe16(out.data(), ramp.data(), 64, 64, 0, 699, 8, 8, 16, 0.5f), 0);

    // 515 columns: the last three are left as the destination holds them.
    TestDib src(515, 512, 8), dst(515, 512, 8);
    src.Fill([](int x, int y) { return (x / 3 + y / 5) % 256; });
    dst.Fill([](int, int) { return 77; });
    ASSERT_EQ(DibEqualizeAdaptive8(src.info(), src.bits(), dst.info(), dst.bits()), 0);
    for (int y = 0; y < 512; y += 37)
        for (int x = 512; x < 515; ++x) ASSERT_EQ(dst.Get(x, y), 77u);
    EXPECT_TRUE(dst.PaddingIntact());
    bool changed = false;
    for (int x = 0; x < 512 && !changed; ++x) changed = dst.Get(x, 100) != 77u;
    EXPECT_TRUE(changed);

    // A uniform image stays uniform.
    TestDib flat(64, 64, 8), flatOut(64, 64, 8);
    flat.Fill([](int, int) { return 120; });
    ASSERT_EQ(DibEqualizeAdaptive8(flat.info(), flat.bits(), flatOut.info(), flatOut.bits()), 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(flatOut.Get(x, y), flatOut.Get(0, 0));
}

// Unsigned samples above 32767 are equalised within [min, max] (read signed they
// would fall outside the bin table).
TEST(DibEqualize, UnsignedAbove32767StaysInRange) {
    TestDib src(64, 64, 16), dst(64, 64, 16);
    src.Fill([](int x, int y) { return 40000 + x * 300 + y * 7; });
    const int lo = 40000, hi = 40000 + 63 * 300 + 63 * 7;
    ASSERT_EQ(DibEqualizeAdaptive16(src.info(), src.bits(), dst.info(), dst.bits(), lo, hi), 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint32_t v = dst.Get(x, y);
            ASSERT_GE(v, uint32_t(lo));
            ASSERT_LE(v, uint32_t(hi));
        }
    // Brighter stays brighter along a row away from block borders.
    EXPECT_LT(dst.Get(10, 30), dst.Get(50, 30));
}
