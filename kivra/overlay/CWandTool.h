// The magic wand: a click outlines the connected area of pixels similar to the
// clicked one (WandPrecision) and adds that outline as a polygon.
#pragma once

#include "kivra/overlay/CToolBase.h"

class CWandTool : public CToolBase {
public:
    explicit CWandTool(CToolOwner* owner) : CToolBase(owner) {}

    int32_t GetToolId() override { return plkToolWand; }
    void OnLButtonDown(UINT flags, POINT point) override;
    void Cancel() override {}
};
