// Spatial calibration of images: the calibration record's SetID and the pixel
// size a calibration line gives (what a cell's control is handed for a record
// is in CalibrationUnits.h, shared with the cell engine). The viewer's "Current Calibration..." command is in ObjectEvents.
#pragma once

#include <cstdint>
#include <optional>

#include "orvoview/records/clsCalibration.h"
#include "orvoview/records/clsImage.h"
#include "orvoview/viewer/engine/CalibrationUnits.h"  // the units, ControlCalibration

namespace orvoview::viewer {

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

}  // namespace orvoview::viewer
