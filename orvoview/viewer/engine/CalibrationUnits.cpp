/*
 * Turns a calibration record into the scale and unit handed to the imaging control, testing the
 * units the control knows before converting others.
 */
#include "orvoview/viewer/engine/CalibrationUnits.h"

namespace orvoview::viewer {

ControlScale ControlCalibration(const clsCalibration& c) {
    if (c.Unit.empty()) return {c.XW, c.YH, plkUnitDefault};
    if (c.Unit == u"mm") return {c.XW, c.YH, plkUnitMm};
    if (c.Unit == u"cm") return {c.XW, c.YH, plkUnitCm};
    if (c.Unit == u"pixels" || c.Unit == u"pixel") return {c.XW, c.YH, plkUnitPixel};
    // With a factor of 10, an XW of 0.02 becomes 0.2 mm; without a positive factor the unit counts
    // as unknown.
    if (const double f = MillimetresPerUnit(c.Unit); f > 0)
        return {float(double(c.XW) * f), float(double(c.YH) * f), plkUnitMm};
    return {c.XW, c.YH, plkUnitPixel};
}

ControlScale ImageCalibration(clsImage& record) {
    if (record.LargeFT() == kFtDicom && record.CalibrationID == 1) return {0, 0, plkUnitDefault};
    return ControlCalibration(record.Calibration());
}

}  // namespace orvoview::viewer
