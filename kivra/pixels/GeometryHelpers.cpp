// Point distances in 32-bit floats, as the measurements report them.
#include "kivra/pixels/GeometryHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

LONG ToLong(double v) {
    if (std::isnan(v)) return 0;
    // Both limits are exact in a double and are tested before the cast, so the cast only sees
    // values strictly between them: 2147483646.9 gives 2147483646.
    if (v <= double(INT32_MIN)) return INT32_MIN;
    if (v >= double(INT32_MAX)) return INT32_MAX;
    return LONG(v);
}

LONG ClampFarOffScreen(double v) {
    constexpr LONG kFar = 1 << 28;
    return std::clamp(ToLong(v), -kFar, kFar);
}

int ClampToInt(float v) {
    constexpr float kMax = 1073741824.0f;
    // The test is negated because a comparison with NaN is false: NaN fails v > -kMax and returns
    // here instead of reaching the cast.
    if (!(v > -kMax)) return -int(kMax);
    if (!(v < kMax)) return int(kMax);
    return int(v);
}

float ScaledDistance(CFloatPoint p1, CFloatPoint p2, float sx, float sy) {
    float dx = p2.x - p1.x, dy = p2.y - p1.y;
    return std::sqrt(sx * sx * dx * dx + sy * sy * dy * dy);
}

float ScaledDistance(POINT p1, POINT p2, float sx, float sy) {
    return ScaledDistance(CFloatPoint(float(p1.x), float(p1.y)), CFloatPoint(float(p2.x), float(p2.y)), sx, sy);
}

float PointToSegmentDistance(CFloatPoint p, CFloatPoint a, CFloatPoint b) {
    float dx = a.x - b.x, dy = a.y - b.y;
    float g = dx * dx + dy * dy;
    auto dist = [](CFloatPoint u, CFloatPoint v) {
        return std::sqrt((u.x - v.x) * (u.x - v.x) + (u.y - v.y) * (u.y - v.y));
    };
    // Coinciding ends have no direction, and g would be a zero divisor below.
    if (g == 0) return dist(a, p);
    // t is where p projects onto the segment, 0 at a and 1 at b; outside that range the nearer end
    // counts. With a (0,0), b (10,0) and p (3,4), g is 100, t is 0.3 and the distance is 40 / 10 =
    // 4.
    float t = (dx * (a.x - p.x) + dy * (a.y - p.y)) / g;
    if (t >= 0 && t <= 1) return std::fabs(dy * (b.x - p.x) - dx * (b.y - p.y)) / std::sqrt(g);
    float da = dist(a, p), db = dist(b, p);
    return da < db ? da : db;
}

float PointToSegmentDistance(POINT p, POINT a, POINT b) {
    auto f = [](POINT q) { return CFloatPoint(float(q.x), float(q.y)); };
    return PointToSegmentDistance(f(p), f(a), f(b));
}

void BandLineEndPoints(CFloatPoint q, CFloatPoint d, float left, float top, float width, float height,
                       CFloatPoint* first, CFloatPoint* second) {
    CFloatPoint a, b;
    if (std::fabs(d.y) >= 0.000001f) {
        // With q (5,5), d (1,1), top 0 and height 20 the ends are (0,0) and (20,20), even if width
        // is 10.
        a = CFloatPoint((top - q.y) * d.x / d.y + q.x, top);
        b = CFloatPoint((top + height - q.y) * d.x / d.y + q.x, top + height);
    } else if (d.x != 0) {
        a = CFloatPoint(left, (left - q.x) * d.y / d.x + q.y);
        b = CFloatPoint(left + width, (left + width - q.x) * d.y / d.x + q.y);
    } else {
        // No direction: both ends stay at q rather than dividing by zero.
        a = b = q;
    }
    if (first) *first = a;
    if (second) *second = b;
}
