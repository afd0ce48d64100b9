// Bytes in one row of a DIB: width pixels of bits each, padded to whole
// 32-bit words. The one rule both the platform's bitmaps and the imaging
// library lay rows out by.
#pragma once

#include <cstdint>

namespace orvo {

// In 64 bits: a header's width (32 bits) times its bit count (16 bits) cannot
// wrap, so a lying header gives a large stride for the caller's bound to refuse,
// never a small one. No width (or a negative one) has no bytes; a product past
// 64 bits gives the largest stride.
constexpr int64_t DibRowStride(int64_t width, int64_t bits) {
    if (width <= 0 || bits <= 0) return 0;
    if (width > (INT64_MAX - 31) / bits) return INT64_MAX / 32 * 4;
    return (width * bits + 31) / 32 * 4;
}

}  // namespace orvo
