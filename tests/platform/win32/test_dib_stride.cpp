// The DIB row stride every bitmap and image reader lays rows out by.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/win32/dib_stride.h"

namespace {

struct StrideCase {
    int64_t width, bits, stride;
};

TEST(DibRowStride, PadsEveryBitCountToWholeWords) {
    // Expected: ceil(width * bits / 8) bytes rounded up to a multiple of 4.
    const StrideCase cases[] = {
        {1, 1, 4},  {31, 1, 4},       {32, 1, 4},          {33, 1, 8},          {1, 4, 4},    {7, 4, 4},  {9, 4, 8},
        {1, 8, 4},  {3, 8, 4},        {5, 8, 8},           {13, 8, 16},         {1, 16, 4},   {3, 16, 8}, {13, 16, 28},
        {1, 24, 4}, {3, 24, 12},      {13, 24, 40},        {1, 32, 4},          {13, 32, 52}, {0, 24, 0}, {-7, 24, 0},
        {5, 0, 0},  {65535, 1, 8192}, {65535, 24, 196608}, {65535, 32, 262140},
    };
    for (const StrideCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.bits);
        EXPECT_EQ(orvo::DibRowStride(c.width, c.bits), c.stride);
        if (c.width > 0 && c.bits > 0) {
            EXPECT_EQ(c.stride % 4, 0);
            EXPECT_GE(c.stride * 8, c.width * c.bits);
            EXPECT_LT((c.stride - 4) * 8, c.width * c.bits);
        }
    }
}

TEST(DibRowStride, HeaderExtremesDoNotWrap) {
    // The largest a header holds: the product passes 32 bits and must not wrap.
    EXPECT_EQ(orvo::DibRowStride(INT32_MAX, 32), int64_t(INT32_MAX) * 4);
    EXPECT_EQ(orvo::DibRowStride(INT32_MAX, 24), (int64_t(INT32_MAX) * 24 + 31) / 32 * 4);
    EXPECT_GT(orvo::DibRowStride(int64_t(1) << 31, 1), 0);
    // Past 64 bits: the largest stride, never a small or negative one.
    EXPECT_EQ(orvo::DibRowStride(INT64_MAX, 32), INT64_MAX / 32 * 4);
    EXPECT_EQ(orvo::DibRowStride(INT64_MAX / 8, 16), INT64_MAX / 32 * 4);
    static_assert(orvo::DibRowStride(13, 24) == 40);
}

}  // namespace
