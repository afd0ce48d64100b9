// The five measurements of a measuring object, in calibrated units.
#pragma once

#include "kivra/overlay/CalibrationRecord.h"
#include "platform/win32/wintypes.h"

class CMeasureHolder {
public:
    virtual ~CMeasureHolder() = default;
    // The owner's record; not owned, outlives the object.
    virtual void SetCalibration(const CalibrationRecord* record) { calibration_ = record; }
    virtual float GetAngle() { return 0.0f; }   // degrees
    virtual float GetArea() { return 0.0f; }    // calibrated square units
    virtual float GetLength() { return 0.0f; }  // calibrated units; perimeter of closed shapes
    virtual float GetStdDev() { return 0.0f; }
    virtual float GetDensity() { return 0.0f; }

    float GetCalibScaleX() const { return calibration_ ? calibration_->scaleX : 1.0f; }
    float GetCalibScaleY() const { return calibration_ ? calibration_->scaleY : 1.0f; }
    const CalibrationRecord* GetCalibration() const { return calibration_; }

    // sqrt((sx·dx)² + (sy·dy)²) in float.
    float CalibratedDistance(POINT a, POINT b) const;

private:
    const CalibrationRecord* calibration_ = nullptr;
};
