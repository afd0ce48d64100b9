// Zooms in with the left button and out with the right at the clicked point,
// and by steps with the wheel.
#pragma once

#include "kivra/overlay/CToolBase.h"

class CZoomTool : public CToolBase {
public:
    explicit CZoomTool(CToolOwner* owner) : CToolBase(owner) {}

    int32_t GetToolId() override { return plkToolZoom; }
    void OnLButtonDown(UINT flags, POINT p) override;
    void OnLButtonDblClk(UINT flags, POINT p) override { OnLButtonDown(flags, p); }
    void OnRButtonDown(UINT flags, POINT p) override;
    void OnRButtonDblClk(UINT flags, POINT p) override { OnRButtonDown(flags, p); }
    void OnMouseWheel(UINT keys, int delta, POINT p) override;
    HCURSOR GetCursor() override;
};
