// The calibration of one image: pixel size and unit for measurements.
#pragma once

#include <cstdint>
#include "platform/forms/core/Err.h"

namespace orvoview {

using orvo::forms::String;

struct clsCalibration {
    int32_t ID = 0;
    float XW = 0.0f;  // pixel width in `Unit`
    float YH = 0.0f;  // pixel height in `Unit`
    float Aspect = 0.0f;
    String Unit;
    String Name;
    bool bGlobal = false;
};

}  // namespace orvoview
