// Several vertex lists in one object, each drawn as an open polyline. The
// vertices are relative to a centre point; the drawing is rotated and scaled
// so that its physical size in millimetres shows true to the calibration.
#pragma once

#include <vector>

#include "kivra/KIVRALibConstants.h"
#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/PolyPolygonBody.h"
#include "kivra/overlay/CMeasureHolder.h"
#include "kivra/overlay/CPolyHanHolder.h"
#include "kivra/overlay/CVecPoints.h"
#include "kivra/overlay/PolyPolygons.h"

class CDrawPPoly : public PolyPolygonBody<CMeasureHolder, CPolyHanHolder> {
public:
    static CDrawObj* Create();

    CDrawPPoly();
    // The rectangle is ignored: the object starts empty.
    explicit CDrawPPoly(const RECT& r);

    int32_t GetType() override { return plkToolPolyPolygon; }
    PHCreator GetCreator() override { return &Create; }
    // 58 + 4 per polygon + 8 per vertex.
    int32_t GetStreamSize() override;
    PHInStream& Read(PHInStream& in, int32_t& remaining) override;
    PHOutStream& Write(PHOutStream& out) override;
    void Draw(HDC dc) override;
    bool HasMeasure() override { return true; }
    bool UpdateLabel() override;

    // index < 0 only recomputes; an index past the end appends one polygon.
    virtual void AddVertex(POINT p, bool recompute, int32_t polygon);
    // (0, 0) and no effect outside the lists.
    virtual POINT GetVertex(int32_t vertex, int32_t polygon) const;
    virtual void SetVertex(int32_t vertex, POINT p, int32_t polygon);
    // user × list × (physical size / relative bounds) / calibration.
    virtual float GetDrawScaleX() const;
    virtual float GetDrawScaleY() const;
    virtual void SetPhysicalSize(float widthMm, float heightMm);
    virtual void SetUserScale(float x, float y);
    virtual void SetRotation(float degrees);
    virtual RECT GetRelativeBounds() const { return relBounds_; }
    virtual float GetRotation() const { return rotation_; }
    virtual POINT GetCentre() const { return centre_; }
    virtual void Reserved1(int32_t, int32_t) {}
    virtual void Reserved2(int32_t, int32_t) {}

    void SetCalibration(const CalibrationRecord* record) override;
    void ChangeRect(const RECT& r) override;
    void MirrorX(POINT) override {}
    void MirrorY(POINT) override {}
    void SetCorner(int, int) override {}
    void Offset(int, int) override {}
    void WriteCoords(PHOutStream&) const override {}
    int GetCoordCount() const override { return 0; }
    bool RecalcBounds() override;
    void MoveHandle(int handle, int x, int y) override;

    float GetPhysicalWidth() const { return physW_; }
    float GetPhysicalHeight() const { return physH_; }
    void SetCentre(POINT c) { centre_ = c; }
    // Each polygon's vertices as drawn.
    Polygons GetDrawnPolygons() const override;

private:
    POINT Transform(POINT v) const;

    float rotation_ = 0.0f;
    POINT centre_{0, 0};
    RECT relBounds_{0, 0, 0, 0};
    float physW_ = 1.0f, physH_ = 1.0f;
};
