// The angle between two separately drawn lines (points 0-1 and 2-3), measured
// where the lines, extended, cross; that point is marked with a small cross.
#pragma once

#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CMeasureHolder.h"
#include "kivra/overlay/CPolyHanHolder.h"
#include "kivra/overlay/ObjectOf.h"

class CDrawAngle : public CDrawObj, public ObjectOf, public virtual CPolyHanHolder, public virtual CMeasureHolder {
public:
    static CDrawObj* Create();

    CDrawAngle();
    explicit CDrawAngle(const RECT& r);

    int32_t GetType() override { return plkToolAngle; }
    PHCreator GetCreator() override { return &Create; }
    int32_t GetStreamSize() override { return 50; }
    int32_t GetStreamSize16() override { return 24; }
    PHInStream& Read(PHInStream& in, int32_t& remaining) override;
    PHOutStream& Write(PHOutStream& out) override;
    PHInStream& Read16(PHInStream& in, int32_t& remaining) override;
    PHOutStream& Write16(PHOutStream& out) override;
    void Draw(HDC dc) override;
    bool HasMeasure() override { return true; }
    float GetAngle() override;

    bool RecalcBounds() override;
    void ChangeRect(const RECT& r) override;
    void GetBounds(RECT& out) const override;
    void MoveHandle(int handle, int x, int y) override;
    void GetHandlePoint(POINT& out, int handle) override;
    HCURSOR GetHandleCursor(int handle) override;
    int GetHandleCount() override { return GetPointCount(); }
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
