// The three-point angle: a vertex (point 0) and two rays to points 1 and 2.
#pragma once

#include "kivra/overlay/CPointShape.h"

class CDrawAng3 : public CAng3Shape {
public:
    static CDrawObj* Create();

    CDrawAng3();
    explicit CDrawAng3(const RECT& r);

    int32_t GetType() override { return plkToolAngle3pt; }
    PHCreator GetCreator() override { return &Create; }
    void Draw(HDC dc) override;
    bool HasMeasure() override { return true; }
    // Degrees, 0 to 180, with the calibration's pixel proportions.
    float GetAngle() override;

    bool RecalcBounds() override;
    bool HitTest(POINT p) override;
    HCURSOR GetHandleCursor(int handle) override;
    void DrawCreationHandles(HDC dc, int mode) override { DrawHandles(dc, mode); }
    bool CanInvert() override { return false; }
};

// Shared by both angle objects.
namespace angle_detail {
// The library's move cursor (resource 221).
HCURSOR AngleHandleCursor();
}  // namespace angle_detail
