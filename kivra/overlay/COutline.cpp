#include "kivra/overlay/COutline.h"

#include <cstdlib>

#include "platform/win32/dib_stride.h"

namespace {

constexpr int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};
// Neighbour flags a move needs: the orthogonal pixel beside a diagonal too.
constexpr uint8_t kNeeds[8] = {0x01, 0x03, 0x04, 0x0C, 0x10, 0x30, 0x40, 0xC0};

}  // namespace

COutline::COutline(const BITMAPINFOHEADER* mask, const uint8_t* bits) : bits_(bits) {
    // Only 8-bit masks with rows we can address are traced; anything else is an empty mask.
    if (mask && bits && mask->biBitCount == 8 && mask->biWidth > 0 && mask->biHeight != 0) {
        maxX_ = mask->biWidth - 1;
        maxY_ = std::abs(mask->biHeight) - 1;
        stride_ = int(orvo::DibRowStride(mask->biWidth, mask->biBitCount));
    }
}

bool COutline::Inside(int x, int y) const {
    if (x < 0 || y < 0 || x > maxX_ || y > maxY_) return false;
    return IsInside(bits_[size_t(maxY_ - y) * size_t(stride_) + size_t(x)]);
}

uint8_t COutline::Neighbours(int x, int y) const {
    uint8_t f = 0;
    for (int d = 0; d < 8; ++d)
        if (Inside(x + kDx[d], y + kDy[d])) f |= uint8_t(1u << d);
    return f;
}

uint8_t COutline::NextDirection(uint8_t previous, uint8_t flags) {
    if (flags == 0) return 255;
    int d = (previous & 1) ? (previous + 2) % 8 : (previous + 1) % 8;
    for (int tries = 0; tries < 8; ++tries) {
        if ((flags & kNeeds[d]) == kNeeds[d]) return uint8_t(d);
        d = (d + 7) % 8;
    }
    return 255;
}

int COutline::TraceOutline(int x0, int y0) {
    moves_.clear();
    uint8_t f = Neighbours(x0, y0);
    if (!(f & (0x01 | 0x04 | 0x10 | 0x40))) return 0;
    uint8_t prev = (f & 0x20) ? 1 : (f & 0x40) ? 2 : (f & 0x80) ? 3 : 4;
    int x = x0, y = y0;
    // A closed border of a w×h mask has fewer moves than 4·w·h; more means a walk that never closes.
    const size_t limit = size_t(maxX_ + 1) * size_t(maxY_ + 1) * 4 + 8;
    for (;;) {
        uint8_t d = NextDirection(prev, Neighbours(x, y));
        if (d == 255 || moves_.size() >= limit) {
            moves_.clear();
            return 0;
        }
        moves_.push_back(d);
        x += kDx[d];
        y += kDy[d];
        prev = d;
        if (x == x0 && y == y0) return int(moves_.size());
    }
}
