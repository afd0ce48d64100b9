// Spatial calibration of images: the calibration record's SetID, the pixel
// size a calibration line gives and what a cell's control is handed for a
// record. The viewer's "Current Calibration..." command is in ObjectEvents.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "orvoview/exam/clsCalibration.h"
#include "orvoview/exam/clsImage.h"

namespace orvoview::viewer {

// The units of the calibration dialog, by list index (clsMeasures::TableDefUnit).
inline const std::array<String, 8> kCalibrationUnits{u"pm", u"nm", u"\u00b5m", u"mm", u"cm", u"dm", u"m", u"km"};
constexpr int16_t kDefaultUnitIndex = 3;  // "mm"

// ID other than 0: stores the values with an empty name. ID 0 resets the
// record to "never set" (scales 0), so that a cell measures an image with its
// file's own pixel spacing again rather than at one unit per pixel.
void SetCalibrationID(clsCalibration& c, int32_t ID, float XW, float YH, float Aspect, const String& Unit);

// Pixel width and height from a line's extents (end minus start, pixels),
// its true length L and the aspect a (pixel height / width): the line then
// measures L. L or a not above 0, or a line of no length, gives nullopt.
struct PixelSize {
    float XW = 0, YH = 0;
};
std::optional<PixelSize> CalibrateLine(float L, float a, float orgDX, float orgDY);

// What SetMetricCalibration hands a control for a calibration record. The
// control knows only pixel, mm and cm: "mm" and "cm" pass as they are, the
// other lengths of the unit list are turned into mm, "pixels" is the pixel
// unit, an empty unit leaves the image's own (and scales of 0 its own spacing),
// an unknown unit text passes its values as pixels rather than under a wrong name.
struct ControlScale {
    float x = 0, y = 0;
    int32_t unit = 0;  // MetricUnitConstants
};
ControlScale ControlCalibration(const clsCalibration& c);

// Millimetres per unit for the unit list's lengths; 0 for any other text.
double MillimetresPerUnit(const String& unit);

}  // namespace orvoview::viewer
