// Makes scaled poly-polygons from arrays of points; the mouse draws nothing.
#pragma once

#include "kivra/overlay/CDrawPPolyScaled.h"
#include "kivra/overlay/CShapeTool.h"

class CPolyPolyScaledTool : public CShapeTool<CDrawPPolyScaled> {
public:
    explicit CPolyPolyScaledTool(CToolOwner* owner) : CShapeTool<CDrawPPolyScaled>(owner) {}

    int32_t GetToolId() override { return plkToolPolyPolyScaled; }
    void OnMouseMove(UINT flags, POINT p) override { (void)flags, (void)p; }
    void OnLButtonDblClk(UINT flags, POINT p) override { (void)flags, (void)p, StopCapture(); }
    void OnLButtonUp(UINT flags, POINT p) override { (void)flags, (void)p; }
    void OnRButtonDown(UINT flags, POINT p) override { (void)flags, (void)p, Cancel(); }
    HCURSOR GetCursor() override;
    CDrawObj* CreateObject(const RECT* logical, bool notify) override;
    // values: target left, top, right, bottom; polygon count P; per polygon
    // its vertex count k and k pairs (x, y). A short list ends the reading.
    CDrawObj* CreateObjectFromPoints(const int32_t* values, int32_t count, bool notify) override;
};
