// The line the calibration tool draws over a known distance. It is written
// and read back as a plain line record.
#pragma once

#include "kivra/overlay/CDrawLine.h"

class CDrawCalibLine : public CDrawLine {
public:
    explicit CDrawCalibLine(const RECT& r);

    int32_t GetType() override { return plkToolCalibration; }
    // The line's creator: a calibration line is stored as a line.
    PHCreator GetCreator() override { return &CDrawLine::Create; }
    void Draw(HDC dc) override;
    // Uncalibrated length of the rectangle's diagonal.
    float GetLength() override;
};
