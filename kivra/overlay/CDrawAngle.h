// The angle between two separately drawn lines (points 0-1 and 2-3), measured
// where the lines, extended, cross; that point is marked with a small cross.
#pragma once

#include "kivra/overlay/CPointShape.h"

class CDrawAngle : public CAngleShape {
public:
    static CDrawObj* Create();

    CDrawAngle();
    explicit CDrawAngle(const RECT& r);

    int32_t GetType() override { return plkToolAngle; }
    PHCreator GetCreator() override { return &Create; }
    void Draw(HDC dc) override;
    bool HasMeasure() override { return true; }
    float GetAngle() override;

    bool RecalcBounds() override;
    void ChangeRect(const RECT& r) override;
    void GetBounds(RECT& out) const override;
    HCURSOR GetHandleCursor(int handle) override;
    void DrawCreationHandles(HDC dc, int mode) override { DrawHandles(dc, mode); }
    bool CanInvert() override { return false; }

    // The stored crossing point, as of the last bounds calculation.
    bool HasIntersection() const { return hasIntersection_; }
    POINT GetIntersection() const { return POINT{ix_, iy_}; }

private:
    // Computes and stores the crossing of the two lines (four points needed).
    void ComputeIntersection() const;

    mutable int32_t ix_ = 0;
    mutable int32_t iy_ = 0;
    mutable bool hasIntersection_ = false;
};
