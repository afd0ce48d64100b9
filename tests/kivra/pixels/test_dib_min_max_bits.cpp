// The whole-frame minimum and maximum of 16-bit samples reduced to their bits
// (the sixteen- and eight-at-a-time paths) against a plain reference, over widths that leave
// a tail and padding, every high bit, signed and unsigned.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "dib_test_util.h"
#include "kivra/pixels/DibLut.h"

TEST(DibMinMaxBits, EverySampleOfEveryRowCountsAsItsReducedValue) {
    unsigned seed = 12345;
    for (int width : {1, 7, 8, 9, 15, 16, 17, 33, 47, 100}) {
        for (int highBit = 0; highBit <= 16; ++highBit) {  // 16: out of range, taken as 15
            for (BOOL isSigned : {FALSE, TRUE}) {
                dibtest::TestDib m(width, 5, 16);
                m.Fill([&](int, int) {
                    seed = seed * 1103515245u + 12345u;
                    return int((seed >> 8) & 0xFFFF);
                });
                const int shift = highBit > 15 ? 0 : 15 - highBit;
                int wantLo = INT_MAX, wantHi = INT_MIN;
                for (int y = 0; y < m.height(); ++y)
                    for (int x = 0; x < m.width(); ++x) {
                        const uint16_t w = uint16_t(m.Get(x, y));
                        const int v =
                            isSigned ? int(int16_t(uint16_t(w << shift))) >> shift : int(w & (0xFFFF >> shift));
                        wantLo = std::min(wantLo, v);
                        wantHi = std::max(wantHi, v);
                    }
                int lo = 0, hi = 0;
                DibMinMax16Bits(m.info(), m.bits(), &lo, &hi, isSigned, highBit);
                EXPECT_EQ(lo, wantLo) << "width " << width << " high bit " << highBit << " signed " << isSigned;
                EXPECT_EQ(hi, wantHi) << "width " << width << " high bit " << highBit << " signed " << isSigned;
            }
        }
    }
}

// The range gathered a row at a time is the whole-frame search's, for every way
// of leaving samples out: one pattern, a range (reaching past the values too, or
// empty), and every sample left out.
TEST(DibMinMaxBits, RowsGatheredGiveTheWholeFrameRange) {
    constexpr int kNone = Dib16RangeRows::kNone;
    struct Exclusion {
        int low, high;
    };
    const Exclusion exclusions[] = {{kNone, kNone}, {0x1234, kNone}, {-2000, kNone}, {-3000, 500},
                                    {40000, 70000}, {-70000, -100},  {500, 100},     {INT_MIN + 1, INT_MAX}};
    unsigned seed = 777;
    for (int width : {1, 7, 15, 16, 17, 33, 47})
        for (int highBit : {15, 11, 0, 16})
            for (BOOL isSigned : {FALSE, TRUE})
                for (const Exclusion& e : exclusions) {
                    dibtest::TestDib m(width, 6, 16);
                    int k = 0;
                    m.Fill([&](int, int) {
                        seed = seed * 1103515245u + 12345u;
                        // Every third sample the pattern left out, when there is one.
                        return ++k % 3 == 0 && e.low != kNone ? e.low & 0xFFFF : int((seed >> 8) & 0xFFFF);
                    });
                    int wantLo = 0, wantHi = 0;
                    if (e.low == kNone) DibMinMax16Bits(m.info(), m.bits(), &wantLo, &wantHi, isSigned, highBit);
                    else if (e.high == kNone)
                        DibMinMax16BitsExcluding(m.info(), m.bits(), &wantLo, &wantHi, e.low, isSigned, highBit);
                    else
                        DibMinMax16BitsExcludingRange(m.info(), m.bits(), &wantLo, &wantHi, e.low, e.high, isSigned,
                                                      highBit);
                    Dib16RangeRows rows(isSigned, highBit, e.low, e.high);
                    for (int y = 0; y < m.height(); ++y) rows.Add(m.bits() + size_t(y) * size_t(m.stride()), width);
                    int lo = 0, hi = 0;
                    rows.Get(&lo, &hi);
                    EXPECT_EQ(rows.Rows(), m.height());
                    EXPECT_EQ(lo, wantLo) << "width " << width << " high bit " << highBit << " signed " << isSigned
                                          << " left out " << e.low << ".." << e.high;
                    EXPECT_EQ(hi, wantHi) << "width " << width << " high bit " << highBit << " signed " << isSigned
                                          << " left out " << e.low << ".." << e.high;
                }
}
