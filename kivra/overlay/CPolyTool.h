// Objects of many points: polyline, polygon and filled polygon (a vertex per
// click, a point per mouse message while dragging, finished by a double click
// or a click on the first vertex) and the freehand marker (press-drag-release).
#pragma once

#include "kivra/overlay/CDrawMarker.h"
#include "kivra/overlay/CDrawPlyg.h"
#include "kivra/overlay/CDrawPlygFilled.h"
#include "kivra/overlay/CDrawPoly.h"
#include "kivra/overlay/CShapeTool.h"

class CPolyTool : public CShapeTool<CDrawPoly> {
public:
    explicit CPolyTool(CToolOwner* owner) : CShapeTool<CDrawPoly>(owner) {}

    int32_t GetToolId() override { return plkToolPolyline; }
    void OnMouseMove(UINT flags, POINT p) override;
    void OnLButtonDown(UINT flags, POINT p) override;
    void OnLButtonDblClk(UINT flags, POINT p) override;
    void OnLButtonUp(UINT flags, POINT p) override { (void)flags, (void)p; }
    void OnRButtonDown(UINT flags, POINT p) override { (void)flags, (void)p, Cancel(); }
    CDrawObj* CreateObject(const RECT* logical, bool notify) override;
    CDrawObj* CreateObjectFromPoints(const int32_t* values, int32_t count, bool notify) override;
    HCURSOR GetCursor() override;
    void Cancel() override;

    bool IsFreehand() const { return freehand_; }

protected:
    virtual CDrawPoly* NewShape(const RECT& r) { return new CDrawPoly(r); }
    virtual CDrawPoly* NewShapeFromPoints(const RECT& r) { return NewShape(r); }
    // The polygon tools also take the owner's brush.
    virtual bool IsArea() const { return false; }
    // Only the polyline draws unsmoothed while it works.
    virtual bool UsesFastDisplay() const { return true; }
    // Steps 1 to 4 of a press: the new vertex, or a finish on point 0.
    void PlaceVertex(UINT flags, POINT point);
    // Drops the point a double click (or a click without a move) left, then ends.
    void FinishShape();

    bool freehand_ = false;
};

class CPlygTool : public CPolyTool {
public:
    explicit CPlygTool(CToolOwner* owner) : CPolyTool(owner) {}
    int32_t GetToolId() override { return plkToolPolygon; }

protected:
    CDrawPoly* NewShape(const RECT& r) override { return new CDrawPlyg(r); }
    bool IsArea() const override { return true; }
    bool UsesFastDisplay() const override { return false; }
};

// Draws a polygon filled by the Filled setting; from points a filled polygon.
class CPlygFillModTool : public CPlygTool {
public:
    explicit CPlygFillModTool(CToolOwner* owner) : CPlygTool(owner) {}
    int32_t GetToolId() override { return plkToolPolygonFilled; }
    CDrawObj* CreateObjectFromPoints(const int32_t* values, int32_t count, bool notify) override;
};

class CMarkerTool : public CPolyTool {
public:
    explicit CMarkerTool(CToolOwner* owner) : CPolyTool(owner) {}
    int32_t GetToolId() override { return plkToolMarker; }
    void OnLButtonDown(UINT flags, POINT p) override;
    void OnLButtonDblClk(UINT flags, POINT p) override { (void)flags, (void)p; }
    void OnLButtonUp(UINT flags, POINT p) override;

protected:
    CDrawPoly* NewShape(const RECT& r) override { return new CDrawMarker(r); }
    bool UsesFastDisplay() const override { return false; }
};
