/*
 * Scales a copied set of vertices about its minimum corner and provides the clamps that keep
 * coordinates within 32 bits. Scale works in floating point and lets TruncToLong bring the result
 * back to LONG.
 */
#include "kivra/overlay/CVecPoints.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

void CVecPoints::Scale(float sx, float sy) {
    if (points_.size() < 2) return;
    LONG mx = points_[0].x, my = points_[0].y;
    for (const POINT& p : points_) mx = std::min(mx, p.x), my = std::min(my, p.y);
    for (POINT& p : points_) {
        // Widened to 64 bits because the difference of two LONGs may not fit in one. With mx 10,
        // p.x 15 and sx 1.5: floor(7.5 + 0.5) = 8, giving 18.
        p.x = TruncToLong(double(mx) + std::floor(double(float(int64_t(p.x) - mx) * sx + 0.5f)));
        p.y = TruncToLong(double(my) + std::floor(double(float(int64_t(p.y) - my) * sy + 0.5f)));
    }
}

LONG TruncToLong(double v) {
    // NaN fails both range tests below and would reach the cast, which is undefined for it.
    if (v != v) return 0;
    if (v <= -2147483648.0) return LONG(INT32_MIN);
    if (v >= 2147483647.0) return LONG(INT32_MAX);
    return LONG(v);
}

float SaneScale(float s) { return std::isfinite(s) ? s : 1.0f; }

LONG ClampedSpan(LONG from, LONG to) { return TruncToLong(double(int64_t(to) - from)); }

LONG ClampCoordinate(LONG v) { return std::clamp(v, -kMaxRecordCoordinate, kMaxRecordCoordinate); }
POINT ClampPoint(POINT p) { return POINT{ClampCoordinate(p.x), ClampCoordinate(p.y)}; }
RECT ClampRect(RECT r) {
    return RECT{ClampCoordinate(r.left), ClampCoordinate(r.top), ClampCoordinate(r.right), ClampCoordinate(r.bottom)};
}
int ClampPenWidth(int32_t width) { return std::clamp<int32_t>(width, 0, kMaxPenWidth); }
