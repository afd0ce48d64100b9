// Only captures the mouse and shows the stack cursor; the host steps through
// the stack from the control's mouse events.
#pragma once

#include "kivra/overlay/CToolBase.h"

class CStackTool : public CToolBase {
public:
    explicit CStackTool(CToolOwner* owner) : CToolBase(owner) {}

    int32_t GetToolId() override { return plkToolStack; }
    HCURSOR GetCursor() override;
    void Cancel() override {}
};
