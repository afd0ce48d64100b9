/*
 * Works out zoom factors and paging steps with plain functions that keep no state. One table ties
 * submenu items to zooms, so the tick shown for a table item and the value it sends cannot drift
 * apart.
 */
#include "orvoview/viewer/fullscreen/FullScreenZoom.h"

#include <algorithm>
#include <cmath>

#include "platform/forms/core/Conversion.h"
#include "platform/win32/winuser.h"

namespace orvoview::viewer {

namespace {

struct ZoomItem {
    int32_t item;
    float zoom;
};
constexpr ZoomItem kZoomItems[] = {{30, 0.25f}, {40, 0.5f}, {50, 0.75f}, {60, 1.0f},
                                   {70, 1.5f},  {80, 2.0f}, {90, 4.0f}};

}  // namespace

// The smaller ratio wins so that neither side overflows: a 2000 x 800 image in a 1000 x 800
// control gives 0.5.
double FittingZoom(double controlWidthPx, double controlHeightPx, int32_t imageWidth, int32_t imageHeight) {
    if (imageWidth <= 0 || imageHeight <= 0 || controlWidthPx <= 0 || controlHeightPx <= 0) return 1;
    return std::min(controlWidthPx / imageWidth, controlHeightPx / imageHeight);
}

double ZoomStepValue(double zoom, int32_t direction, int32_t steps) {
    const double factor = std::max(steps, 1) * 1.1;
    double z = direction == 1 ? zoom * factor : zoom / factor;
    // A NaN would pass through clamp unchanged, so anything not finite becomes 1 first.
    if (!std::isfinite(z)) z = 1;
    return std::clamp(z, kFullScreenZoomMin, kFullScreenZoomMax);
}

int32_t WheelImageSteps(int32_t shift, int32_t delta) {
    if (shift != 2 || delta == 0) return 0;
    // A delta of 360 gives 3 steps, while 40 rounds to 0 and is raised to 1.
    const int32_t n = std::max(orvo::forms::RoundHalfEven(std::abs(double(delta)) / WHEEL_DELTA), 1);
    return delta > 0 ? -n : n;
}

ZoomSubmenuMarks ZoomSubmenu(float zoom, bool fit) {
    ZoomSubmenuMarks marks;
    if (fit) return marks;
    // Exact comparison works because each zoom in the table is a binary fraction that a float
    // holds without rounding.
    for (const ZoomItem& z : kZoomItems)
        if (z.zoom == zoom) {
            marks.checkedItem = z.item;
            return marks;
        }
    marks.extraVisible = true;
    marks.checkedItem = 110;
    marks.extraCaption = orvo::forms::CStr(long(orvo::forms::RoundHalfEven(double(zoom) * 100))) + u"%";
    return marks;
}

float ZoomSubmenuValue(int32_t item) {
    for (const ZoomItem& z : kZoomItems)
        if (z.item == item) return z.zoom;
    return item == 110 ? 1.0f : 0.0f;
}

}  // namespace orvoview::viewer
