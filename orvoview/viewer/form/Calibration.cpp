/*
 * Writes calibration values into a record and works out pixel sizes from a line of known length;
 * neither function calls the other or keeps state.
 */
#include "orvoview/viewer/form/Calibration.h"

#include <cmath>

namespace orvoview::viewer {

void SetCalibrationID(clsCalibration& c, int32_t ID, float XW, float YH, float Aspect, const String& Unit) {
    c.ID = ID;
    if (ID == 0) {
        c.XW = c.YH = 0.0f;
        c.Aspect = 1.0f;
        c.Unit.clear();
        c.Name = u"Uncalibrated";
        return;
    }
    c.XW = XW;
    c.YH = YH;
    c.Aspect = Aspect;
    c.Unit = Unit;
    c.Name.clear();
}

std::optional<PixelSize> CalibrateLine(float L, float a, float orgDX, float orgDY) {
    // Written as negations so that NaN is refused too.
    if (!(L > 0) || !(a > 0)) return std::nullopt;
    // L 10, a 2 and extents 3 by 2 give ady 4, length 5, XW 2 and YH 4: the line spans 6 by 8, so
    // 10.
    const float ady = a * orgDY;  // rounded to a 32-bit float, as stored
    const double length = std::sqrt(double(ady) * double(ady) + double(orgDX) * double(orgDX));
    if (!(length > 0) || !std::isfinite(length)) return std::nullopt;
    PixelSize p;
    p.XW = float(double(L) / length);
    p.YH = float(double(p.XW) * double(a));
    if (!std::isfinite(p.XW) || !std::isfinite(p.YH) || p.XW <= 0 || p.YH <= 0) return std::nullopt;
    return p;
}

}  // namespace orvoview::viewer
