// Picks drawing objects, moves them, resizes them by their handles and selects
// several with a rubber band. The shape tools hand their creation drags to it.
#pragma once

#include "kivra/overlay/CDrawSel.h"
#include "kivra/overlay/CToolBase.h"
#include "kivra/overlay/ToolOf.h"

class CSelectTool : public CToolBase, public ToolOf<CDrawSel> {
public:
    explicit CSelectTool(CToolOwner* owner);

    int32_t GetToolId() override { return plkToolSelection; }
    void OnMouseMove(UINT flags, POINT p) override;
    void OnLButtonDown(UINT flags, POINT p) override;
    void OnLButtonDblClk(UINT flags, POINT p) override { (void)flags, (void)p; }
    void OnLButtonUp(UINT flags, POINT p) override;
    void OnRButtonDown(UINT flags, POINT p) override;
    void OnRButtonDblClk(UINT flags, POINT p) override { (void)flags, (void)p; }
    void OnButtonDown(int button, UINT flags, POINT p) override { (void)button, (void)flags, (void)p; }
    void OnButtonUp(int button, UINT flags, POINT p) override { (void)button, (void)flags, (void)p; }
    void OnButtonDblClk(int button, UINT flags, POINT p) override { (void)button, (void)flags, (void)p; }
    HCURSOR GetCursor() override { return cursor_; }
    void Cancel() override;
    // Whether a click at the device point would pick an object other than
    // `ignore`: one not selected, or a selected one with Shift.
    virtual bool CanDragAt(UINT flags, POINT p, CDrawObj* ignore);

private:
    void Hover(POINT p);
    // The rubber band while it is drawn.
    CDrawSel* Band();

    HCURSOR cursor_;
    CDrawObj* lastPicked_ = nullptr;
};

// The owner's select tool, or null while the owner has none.
CSelectTool* SelectToolOf(CToolOwner* owner);
