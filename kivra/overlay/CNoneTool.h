// The tool of plkToolNone and of every id no tool answers to: the mouse does
// nothing and the window's class cursor shows.
#pragma once

#include "kivra/overlay/CToolBase.h"

class CNoneTool : public CToolBase {
public:
    explicit CNoneTool(CToolOwner* owner) : CToolBase(owner) {}

    int32_t GetToolId() override { return -1; }
    void OnMouseMove(UINT, POINT) override {}
    void OnLButtonDown(UINT, POINT) override {}
    void OnLButtonDblClk(UINT, POINT) override {}
    void OnLButtonUp(UINT, POINT) override {}
    void OnRButtonDown(UINT, POINT) override {}
    void OnRButtonUp(UINT, POINT) override {}
    void OnRButtonDblClk(UINT, POINT) override {}
    void OnButtonDown(int, UINT, POINT) override {}
    void OnButtonUp(int, UINT, POINT) override {}
    void OnButtonDblClk(int, UINT, POINT) override {}
    void OnMouseWheel(UINT, int, POINT) override {}
    HCURSOR GetCursor() override { return 0; }
    void Cancel() override {}
};
