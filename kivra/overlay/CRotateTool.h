// Turns the selected poly-polygon around its centre by a drag.
#pragma once

#include "kivra/overlay/CToolBase.h"

class CRotateTool : public CToolBase {
public:
    explicit CRotateTool(CToolOwner* owner) : CToolBase(owner) {}

    int32_t GetToolId() override { return plkToolRotate; }
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT p) override { (void)flags, (void)p, StopCapture(); }
    void Cancel() override {}

private:
    CDrawObj* object_ = nullptr;  // the poly-polygon being turned
    POINT start_{0, 0};
    float startRotation_ = 0.0f;
    POINT centre_{0, 0};
};
