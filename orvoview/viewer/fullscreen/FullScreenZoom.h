// Zoom and wheel arithmetic of the full-screen view: steps of 1.1 kept within
// the control's range 1/16..16, Ctrl+wheel paging, and the zoom submenu's
// check marks (an odd zoom gets an extra ticked item with its percentage).
#pragma once

#include <cstdint>

#include "platform/forms/core/Err.h"

namespace orvoview::viewer {

constexpr double kFullScreenZoomMin = 0.0625;
constexpr double kFullScreenZoomMax = 16;

// The zoom that fits the whole image into the control (pixels); 1 without an image.
double FittingZoom(double controlWidthPx, double controlHeightPx, int32_t imageWidth, int32_t imageHeight);
// direction 1 zooms in, 2 out; the result stays within the range.
double ZoomStepValue(double zoom, int32_t direction, int32_t steps);
// Images to move for a wheel turn: positive forward, negative back, 0 nothing
// (only Ctrl alone pages; a notch rounds half to even, at least one step).
int32_t WheelImageSteps(int32_t shift, int32_t delta);

struct ZoomSubmenuMarks {
    int32_t checkedItem = 0;           // 30..90, or 110 for the extra item; 0 none
    bool extraVisible = false;         // items 100 and 110
    orvo::forms::String extraCaption;  // "121%"
};
ZoomSubmenuMarks ZoomSubmenu(float zoom, bool fit);
// The zoom a submenu item broadcasts; 0 for an item that is no zoom.
float ZoomSubmenuValue(int32_t item);

}  // namespace orvoview::viewer
