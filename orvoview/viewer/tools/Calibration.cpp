/*
 * Derives pixel sizes from a line of known length, fills calibration records, and converts a
 * record into scales and a unit for a control. The functions share no changing state;
 * ControlCalibration takes a 0 from MillimetresPerUnit as "not a listed length".
 */
#include "orvoview/viewer/tools/Calibration.h"

#include <cmath>

#include "orvoview/viewer/tools/ObjectEventsCell.h"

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
    const float ady = a * orgDY;  // rounded to a 32-bit float, as stored
    // Both legs are in pixel widths: L 10, a 2, extents 30 and 20 give legs 30 and 40, length 50,
    // XW 0.2, YH 0.4.
    const double length = std::sqrt(double(ady) * double(ady) + double(orgDX) * double(orgDX));
    if (!(length > 0) || !std::isfinite(length)) return std::nullopt;
    PixelSize p;
    p.XW = float(double(L) / length);
    p.YH = float(double(p.XW) * double(a));
    // Narrowing to float can overflow to infinity or underflow to 0.
    if (!std::isfinite(p.XW) || !std::isfinite(p.YH) || p.XW <= 0 || p.YH <= 0) return std::nullopt;
    return p;
}

double MillimetresPerUnit(const String& unit) {
    // Same order as kCalibrationUnits; change both together.
    static const double factors[8] = {1e-9, 1e-6, 1e-3, 1, 10, 100, 1000, 1e6};
    for (size_t i = 0; i < kCalibrationUnits.size(); ++i)
        if (unit == kCalibrationUnits[i]) return factors[i];
    return 0;
}

ControlScale ControlCalibration(const clsCalibration& c) {
    if (c.Unit.empty()) return {c.XW, c.YH, plkUnitDefault};
    if (c.Unit == u"mm") return {c.XW, c.YH, plkUnitMm};
    if (c.Unit == u"cm") return {c.XW, c.YH, plkUnitCm};
    if (c.Unit == u"pixels" || c.Unit == u"pixel") return {c.XW, c.YH, plkUnitPixel};
    // A scale of 0.5 in "dm" becomes 50 mm.
    if (const double f = MillimetresPerUnit(c.Unit); f > 0)
        return {float(double(c.XW) * f), float(double(c.YH) * f), plkUnitMm};
    return {c.XW, c.YH, plkUnitPixel};
}

}  // namespace orvoview::viewer
