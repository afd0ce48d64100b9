// Switches the control to its cached off-screen bitmap while the left button is
// down; the control draws the magnifier from it.
#pragma once

#include "kivra/overlay/CToolBase.h"

class CMagnifyingGlassTool : public CToolBase {
public:
    explicit CMagnifyingGlassTool(CToolOwner* owner) : CToolBase(owner) {}

    int32_t GetToolId() override { return plkToolMagnifyingGlass; }
    void OnLButtonDown(UINT flags, POINT p) override;
    void OnLButtonUp(UINT flags, POINT p) override;
    void OnRButtonDown(UINT flags, POINT p) override { (void)flags, (void)p; }
    void OnRButtonUp(UINT flags, POINT p) override { (void)flags, (void)p; }
    void OnRButtonDblClk(UINT flags, POINT p) override { (void)flags, (void)p; }
    void OnTimer() override {}
    HCURSOR GetCursor() override;
    void Cancel() override;
    void OnCaptureChanged() override { Restore(); }

private:
    void Restore();

    bool saved_ = false;
    bool active_ = false;
};
