/*
 * Point lookup and bounds for objects made of a few points.
 */
#include "kivra/overlay/PointRecords.h"

#include <algorithm>

namespace point_record {

POINT PointAt(const CPolyPosHolder& h, int i) {
    const auto& p = h.Points();
    // A negative i turns into a huge size_t, so this one test also rejects it.
    return size_t(i) < p.size() ? p[size_t(i)] : POINT{0, 0};
}

RECT PointBounds(const std::vector<POINT>& points) {
    // Starting from a real point keeps (0, 0) out of the box.
    RECT box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const POINT& q : points) {
        box.left = std::min(box.left, q.x);
        box.top = std::min(box.top, q.y);
        box.right = std::max(box.right, q.x);
        box.bottom = std::max(box.bottom, q.y);
    }
    return box;
}

}  // namespace point_record
