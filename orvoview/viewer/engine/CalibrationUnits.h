// What a cell's imaging control is handed for an image's calibration. The
// control knows only pixel, mm and cm; the calibration dialog offers more
// lengths, which reach the control in mm. Shared by the cell engine (every
// image shown anew) and the measure tools.
#pragma once

#include <cstdint>

#include "kivra/KIVRALibConstants.h"
#include "orvoview/records/clsCalibration.h"
#include "orvoview/records/clsImage.h"

namespace orvoview::viewer {

// The calibration dialog's list index of kCalibrationUnits' "mm" (clsMeasures::TableDefUnit).
constexpr int16_t kDefaultUnitIndex = 3;

// "mm" and "cm" pass as they are, the other lengths of the unit list are
// turned into mm, "pixels" is the pixel unit, an empty unit leaves the
// image's own (and scales of 0 its own spacing), an unknown unit text passes
// its values as pixels rather than under a wrong name.
struct ControlScale {
    float x = 0, y = 0;
    int32_t unit = 0;  // MetricUnitConstants
};
ControlScale ControlCalibration(const clsCalibration& c);

// The record's scale for its cell: a DICOM image with calibration 1 measures
// with the file's own pixel spacing and unit, any other with its record.
ControlScale ImageCalibration(clsImage& record);

}  // namespace orvoview::viewer
