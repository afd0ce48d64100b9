// Several vertex lists in image coordinates, scaled about the object's
// top-left corner; resizing through the handles changes the scale factors.
#pragma once

#include <vector>

#include "kivra/KIVRALibConstants.h"
#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/PolyPolygonBody.h"
#include "kivra/overlay/CDrawPPoly.h"
#include "kivra/overlay/CMeasureHolder.h"
#include "kivra/overlay/CPolyHanHolder.h"
#include "kivra/overlay/ObjectOf.h"

class CDrawPPolyScaled : public PolyPolygonBody<ObjectOf, CMeasureHolder, CPolyHanHolder> {
public:
    static CDrawObj* Create();

    CDrawPPolyScaled();
    // The rectangle is ignored: the object starts empty.
    explicit CDrawPPolyScaled(const RECT& r);

    int32_t GetType() override { return plkToolPolyPolyScaled; }
    PHCreator GetCreator() override { return &Create; }
    // 38 + 4 per polygon + 8 per vertex.
    int32_t GetStreamSize() override;
    PHInStream& Read(PHInStream& in, int32_t& remaining) override;
    PHOutStream& Write(PHOutStream& out) override;
    void Draw(HDC dc) override;

    // polygon must not be negative; polygons up to it are made.
    virtual void AddVertex(POINT p, bool recompute, int32_t polygon);
    virtual POINT GetVertex(int32_t vertex, int32_t polygon) const;
    virtual void SetVertex(int32_t vertex, POINT p, int32_t polygon);
    virtual float GetDrawScaleX() const { return GetScaleX(); }
    virtual float GetDrawScaleY() const { return GetScaleY(); }
    // Kept and streamed; the drawing does not use it.
    virtual void SetUserScale(float x, float y);
    virtual RECT GetRawBounds() const { return rawBounds_; }
    virtual void Reserved1(int32_t, int32_t) {}
    virtual void Reserved2(int32_t, int32_t) {}

    void ChangeRect(const RECT& r) override;
    void MirrorX(POINT) override {}
    void MirrorY(POINT) override {}
    void SetCorner(int, int) override {}
    void Offset(int, int) override {}
    void WriteCoords(PHOutStream&) const override {}
    int GetCoordCount() const override { return 0; }
    bool IsPointList() const override { return false; }
    bool RecalcBounds() override;
    void MoveHandle(int handle, int x, int y) override;

    Polygons GetDrawnPolygons() const override;

private:
    RECT rawBounds_{0, 0, 0, 0};
};
