// The calibration of one image: pixel size and unit for measurements.
#pragma once

#include <array>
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

// The lengths a calibration may be in, smallest first; the calibration dialog
// lists them in this order.
inline const std::array<String, 8> kCalibrationUnits{u"pm", u"nm", u"\u00b5m", u"mm", u"cm", u"dm", u"m", u"km"};

// Millimetres per unit of a calibration; 0 for a unit that is no length
// (pixels, an empty or unknown text).
inline double MillimetresPerUnit(const String& unit) {
    static constexpr std::array<double, 8> kFactors{1e-9, 1e-6, 1e-3, 1, 10, 100, 1000, 1e6};
    for (size_t i = 0; i < kCalibrationUnits.size(); ++i)
        if (unit == kCalibrationUnits[i]) return kFactors[i];
    return 0;
}

}  // namespace orvoview
