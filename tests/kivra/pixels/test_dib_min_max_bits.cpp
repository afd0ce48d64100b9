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
