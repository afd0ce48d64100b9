// Two-pass resampling: filters, contributions, pixel types and the choice of path.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "kivra/pixels/dib_test_util.h"
#include "kivra/pixels/C2PassScale.h"
#include "kivra/pixels/CGenericFilter.h"
#include "kivra/pixels/Dib.h"
#include "platform/win32/winbase.h"
#include "platform/win32/wingdi.h"

using dibtest::TestDib;

namespace {

// ResampleConstants values.
constexpr int plkPlain = 0, plkBox = 1, plkBilinear = 2, plkGaussian = 3, plkHamming = 4, plkBlackman = 5;

// The pixels of a section as a TestDib (copied through its own header).
TestDib FromSection(HBITMAP h) {
    DIBSECTION ds{};
    EXPECT_EQ(GetObject(h, sizeof(ds), &ds), int(sizeof(ds)));
    TestDib out(ds.dsBmih.biWidth, std::abs(ds.dsBmih.biHeight), ds.dsBmih.biBitCount);
    const BYTE* bits = static_cast<const BYTE*>(ds.dsBm.bmBits.get());
    for (int y = 0; y < out.height(); ++y)
        std::memcpy(out.row(y), bits + size_t(out.stride()) * (out.height() - 1 - y),
                    size_t(out.width() * out.bitCount() / 8));
    DeleteObject(h);
    return out;
}

TestDib Scale(TestDib& src, int w, int h, int filter, bool isSigned = false) {
    HBITMAP out = DibResampleImage(src.info(), src.bits(), w, h, filter, TRUE, isSigned);
    EXPECT_NE(out, HBITMAP(0));
    if (!out) return TestDib(1, 1, src.bitCount());
    return FromSection(out);
}

const int kFilters[] = {plkBox, plkBilinear, plkGaussian, plkHamming, plkBlackman};

}  // namespace

TEST(Resample, FilterWeightsFollowTheirFormulas) {
    struct Case {
        int id;
        double x, weight;
    } cases[] = {
        {plkBox, 0.5, 1.0},
        {plkBox, 0.51, 0.0},
        {plkBilinear, 0.25, 0.75},
        {plkBilinear, 1.0, 0.0},
        {plkGaussian, 1.0, 0.24197072451914337},
        {plkGaussian, 3.01, 0.0},
        {plkHamming, 0.0, 1.0},
        {plkHamming, 0.5, 0.08 * 2 / M_PI},
        {plkBlackman, 0.0, 1.0},
        {plkBlackman, 0.5, 0.42 - 0.5 + 0.08},
        {99, 0.3, 1.0},  // any value above Blackman is the box
    };
    for (const Case& c : cases) {
        std::unique_ptr<CGenericFilter> f(CreateResampleFilter(c.id));
        ASSERT_TRUE(f) << c.id;
        EXPECT_NEAR(f->Filter(c.x), c.weight, 1e-9) << "filter " << c.id << " x " << c.x;
        EXPECT_NEAR(f->Filter(-c.x), c.weight, 1e-9) << "filter " << c.id << " symmetric";
    }
    EXPECT_EQ(CreateResampleFilter(plkPlain), nullptr);
}

TEST(Resample, TargetSizeKeepsAspectAndAtLeastTwoPixels) {
    struct Case {
        int w, h, cw, ch;
        BOOL keep;
        int ew, eh;
    } cases[] = {
        {0, 0, 300, 200, TRUE, 2, 2},
        {256, 128, 512, 512, TRUE, 128, 128},
        {100, 100, 400, 200, TRUE, 100, 50},
        {1, 7, 400, 200, FALSE, 1, 7},  // without keep aspect the request stands
    };
    for (const Case& c : cases) {
        int w = c.w, h = c.h;
        ResampleTargetSize(&w, &h, c.cw, c.ch, c.keep);
        EXPECT_EQ(w, c.ew);
        EXPECT_EQ(h, c.eh);
    }
}

// A box filter at the same size reads exactly one source pixel per output pixel.
TEST(Resample, BoxAtTheSameSizeReproducesEveryPixelType) {
    for (int bits : {8, 16, 24, 32}) {
        TestDib src(37, 23, bits);
        src.Fill([&](int x, int y) {
            return uint32_t(x * 2654435761u ^ y * 40503u) & (bits == 8    ? 0xFF
                                                             : bits == 16 ? 0xFFFF
                                                             : bits == 24 ? 0xFFFFFF
                                                                          : 0xFFFFFFFF);
        });
        TestDib out = Scale(src, 37, 23, plkBox, bits == 16);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x)
                ASSERT_EQ(out.Get(x, y), src.Get(x, y)) << bits << " bits at " << x << "," << y;
    }
}

// A symmetric kernel whose weights sum to one reproduces a linear ramp at the
// output's centre i / scale (away from the edges, where the window is cut);
// stores truncate, so a value may come out one below.
TEST(Resample, EveryFilterReproducesARampUpAndDown) {
    for (int filter : kFilters) {
        for (int outWidth : {40, 80, 250}) {
            TestDib src(80, 3, 16);
            src.Fill([](int x, int) { return 1000 + 100 * x; });
            TestDib out = Scale(src, outWidth, 3, filter);
            double scale = double(outWidth) / 80.0;
            double reach = (filter == plkGaussian ? 3.0 : 1.0) / (scale < 1 ? scale : 1.0) + 1;
            // Kernels of width 0.5 reach only the nearest source pixel when enlarging
            // (both of them, equally weighted, half-way between).
            bool nearest = scale > 1 && filter != plkBilinear && filter != plkGaussian;
            for (int i = 0; i < outWidth; ++i) {
                double center = i / scale;
                if (center - reach < 0 || center + reach > 79) continue;
                double frac = center - std::floor(center);
                if (nearest && frac != 0.5) center = std::floor(center + 0.5);
                double expected = 1000 + 100 * center;
                double got = out.Get(i, 1);
                // The Gaussian's 7-tap window cuts one end of its support between pixels.
                double slack = filter == plkGaussian && frac != 0 ? 1.5 : 0.01;
                EXPECT_LE(got, expected + slack) << "filter " << filter << " width " << outWidth << " i " << i;
                EXPECT_GE(got, std::floor(expected) - 1 - slack)
                    << "filter " << filter << " width " << outWidth << " i " << i;
            }
        }
    }
}

// Halving with the box filter averages three pixels around 2i in each direction:
// each row gives (centre + 2 others) / 3 or (2 centre + other) / 3, stored
// truncated in the intermediate image, and the column averages those. One unit of
// slack for float sums that land just below an integer.
TEST(Resample, CheckerboardHalvedByBoxIsTheBlockAverage) {
    for (int bits : {8, 24, 32}) {
        TestDib src(32, 32, bits);
        uint32_t a = bits == 8 ? 0 : 0x00C81E00u, b = bits == 8 ? 200 : 0x0000C8FFu;
        src.Fill([&](int x, int y) { return ((x + y) & 1) ? b : a; });
        TestDib out = Scale(src, 16, 16, plkBox);
        for (int j = 1; j < 15; ++j)
            for (int i = 1; i < 15; ++i) {
                for (int shift = 0; shift < (bits == 8 ? 8 : bits); shift += 8) {
                    uint32_t c = (a >> shift) & 0xFF, o = (b >> shift) & 0xFF;
                    uint32_t centreRow = (c + 2 * o) / 3, otherRow = (2 * c + o) / 3;
                    uint32_t want = (centreRow + 2 * otherRow) / 3;
                    uint32_t got = (out.Get(i, j) >> shift) & 0xFF;
                    ASSERT_LE(got, want) << bits << " bits at " << i << "," << j;
                    ASSERT_GE(got + 1, want) << bits << " bits at " << i << "," << j;
                }
            }
    }
}

TEST(Resample, GaussianAtTheSameSizeBlursAndSignedValuesStaySigned) {
    TestDib src(16, 16, 16);
    src.Fill([](int x, int y) { return uint16_t(int16_t(((x + y) & 1) ? 1000 : -1000)); });
    TestDib out = Scale(src, 16, 16, plkGaussian, true);
    int16_t centre = int16_t(out.Get(8, 8));
    EXPECT_GT(centre, -1000);
    EXPECT_LT(centre, 1000);
    TestDib big = Scale(src, 40, 40, plkBilinear, true);
    int negatives = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            int16_t v = int16_t(big.Get(x, y));
            ASSERT_GE(v, -1000);
            ASSERT_LE(v, 1000);
            negatives += v < 0;
        }
    EXPECT_GT(negatives, 0);
}

TEST(Resample, PaletteImagesAndPlainGoNearestNeighbour) {
    TestDib src(8, 8, 8);
    for (int i = 0; i < 256; ++i) src.table()[i] = RGBQUAD{BYTE(i), 0, BYTE(255 - i), 0};
    src.Fill([](int x, int y) { return ((x + y) & 1) ? 255 : 0; });
    HBITMAP h = DibResampleImage(src.info(), src.bits(), 16, 16, plkGaussian, FALSE, FALSE);
    ASSERT_NE(h, HBITMAP(0));
    TestDib out = FromSection(h);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_TRUE(out.Get(x, y) == 0 || out.Get(x, y) == 255);
    TestDib gray(8, 8, 16);
    gray.Fill([](int x, int y) { return 100 * x + y; });
    TestDib plain = Scale(gray, 4, 4, plkPlain);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint32_t v = plain.Get(x, y);  // a source value, never a blend
            EXPECT_LT(v % 100, 8u);
            EXPECT_LT(v / 100, 8u);
        }
}

// A destination of one pixel used to step for ever in the nearest-neighbour path.
TEST(Resample, OnePixelDestinationsEnd) {
    TestDib src(50, 30, 8);
    src.Fill([](int x, int y) { return x + y; });
    for (int filter : {plkPlain, plkBox, plkGaussian})
        for (auto [w, h] : {std::pair{1, 1}, std::pair{1, 30}, std::pair{50, 1}}) {
            HBITMAP out = DibResampleImage(src.info(), src.bits(), w, h, filter, TRUE, FALSE);
            ASSERT_NE(out, HBITMAP(0)) << filter << " " << w << "x" << h;
            DeleteObject(out);
        }
    EXPECT_EQ(DibResampleImage(src.info(), src.bits(), 0, 5, plkBox, TRUE, FALSE), HBITMAP(0));
}

// Blackman's weight is 0 at its edge (0.5): an output half-way between two source
// pixels had no weight at all and came out 0; it takes the nearer pixel now.
TEST(Resample, BlackmanDoublingKeepsAFlatImageFlat) {
    TestDib src(10, 10, 8);
    src.Fill([](int, int) { return 180; });
    TestDib out = Scale(src, 20, 20, plkBlackman);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(out.Get(x, y), 180u) << x << "," << y;
}

// The scaler reports 0..49 in the horizontal pass and 50..99 in the vertical one;
// a zero answer stops it.
TEST(Resample, ProgressReportsBothPassesAndCanCancel) {
    TestDib src(20, 10, 8), dst(10, 5, 8);
    std::vector<BYTE> temp(size_t(12) * 10);
    DibRows s(src.info(), src.bits()), d(dst.info(), dst.bits());
    DibRows t = DibRowsOfBuffer(temp.data(), 10, 10, 8);
    struct Log {
        std::vector<int> seen;
        int stopAt;
    } log{{}, 60};
    auto progress = [](void* user, int percent) -> BOOL {
        auto* l = static_cast<Log*>(user);
        l->seen.push_back(percent);
        return percent < l->stopAt;
    };
    std::unique_ptr<CGenericFilter> f(CreateResampleFilter(plkBilinear));
    C2PassScale<CDataBYTE> scaler(f.get(), progress, &log);
    EXPECT_TRUE(scaler.HorizontalPass(s, t));
    EXPECT_FALSE(scaler.VerticalPass(t, d));
    ASSERT_GE(log.seen.size(), 11u);
    EXPECT_EQ(log.seen.front(), 0);
    EXPECT_EQ(log.seen[9], 45);
    EXPECT_EQ(log.seen[10], 50);
    EXPECT_GE(log.seen.back(), 60);
    EXPECT_LT(log.seen.back(), 70);
}
