// A temporary copy of an object's vertices for drawing and measuring; the
// stored vertices are never rescaled.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/wintypes.h"

class CVecPoints {
public:
    explicit CVecPoints(const std::vector<POINT>& points) : points_(points) {}
    virtual ~CVecPoints() = default;

    // With at least 2 points, each p becomes m + floor((p - m) * s + 0.5) per
    // axis, m being the minimum x and minimum y.
    virtual void Scale(float sx, float sy);
    virtual int32_t GetCount() const { return int32_t(points_.size()); }

    const POINT* Data() const { return points_.data(); }
    const std::vector<POINT>& Points() const { return points_; }

private:
    std::vector<POINT> points_;
};

// A scaled coordinate truncated toward zero, kept inside the 32-bit range (NaN gives 0).
LONG TruncToLong(double v);
// A scale factor read from a file: anything not finite counts as 1.
float SaneScale(float s);
// to - from, kept inside the 32-bit range (rectangles read from files may span more).
LONG ClampedSpan(LONG from, LONG to);

// Coordinates read from object records are kept within +-2^27 (far beyond any
// image), so sums, spans and handle margins of them never overflow 32 bits.
constexpr LONG kMaxRecordCoordinate = 1 << 27;
LONG ClampCoordinate(LONG v);
POINT ClampPoint(POINT p);
RECT ClampRect(RECT r);
// A pen width read from a record: within 0..65535 (the 16-bit record's range).
constexpr int kMaxPenWidth = 0xFFFF;
int ClampPenWidth(int32_t width);
