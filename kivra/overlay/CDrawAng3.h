// The three-point angle: a vertex (point 0) and two rays to points 1 and 2.
#pragma once

#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CMeasureHolder.h"
#include "kivra/overlay/CPolyHanHolder.h"
#include "kivra/overlay/ObjectOf.h"

class CDrawAng3 : public CDrawObj, public ObjectOf, public virtual CPolyHanHolder, public virtual CMeasureHolder {
public:
    static CDrawObj* Create();

    CDrawAng3();
    explicit CDrawAng3(const RECT& r);

    int32_t GetType() override { return plkToolAngle3pt; }
    PHCreator GetCreator() override { return &Create; }
    int32_t GetStreamSize() override { return 42; }
    int32_t GetStreamSize16() override { return 20; }
    PHInStream& Read(PHInStream& in, int32_t& remaining) override;
    PHOutStream& Write(PHOutStream& out) override;
    PHInStream& Read16(PHInStream& in, int32_t& remaining) override;
    PHOutStream& Write16(PHOutStream& out) override;
    void Draw(HDC dc) override;
    bool HasMeasure() override { return true; }
    // Degrees, 0 to 180, with the calibration's pixel proportions.
    float GetAngle() override;

    bool RecalcBounds() override;
    bool HitTest(POINT p) override;
    void MoveHandle(int handle, int x, int y) override;
    void GetHandlePoint(POINT& out, int handle) override;
    HCURSOR GetHandleCursor(int handle) override;
    int GetHandleCount() override { return GetPointCount(); }
    void DrawCreationHandles(HDC dc, int mode) override { DrawHandles(dc, mode); }
    bool CanInvert() override { return false; }
};

// Shared by both angle objects.
namespace angle_detail {
// The library's move cursor (resource 221).
HCURSOR AngleHandleCursor();
}  // namespace angle_detail
