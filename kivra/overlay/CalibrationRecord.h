// The pixel size that measuring objects use, one record per tool owner.
#pragma once

#include <cstdint>

#include "kivra/KIVRALibConstants.h"

struct CalibrationRecord {
    float scaleX = 1.0f;  // physical size of one pixel horizontally
    float scaleY = 1.0f;
    int32_t unit = plkUnitPixel;  // MetricUnitConstants
};
