/*
 * Measures the straight distance between two points, scaling each axis before combining them.
 */
#include "kivra/overlay/CMeasureHolder.h"

#include <cmath>

float CMeasureHolder::CalibratedDistance(POINT a, POINT b) const {
    float dx = GetCalibScaleX() * float(b.x - a.x);
    float dy = GetCalibScaleY() * float(b.y - a.y);
    return std::sqrt(dx * dx + dy * dy);
}
