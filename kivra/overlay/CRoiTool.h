// The single region of interest: a dotted blue rectangle that also becomes the
// image's region, reported with RoiChanged.
#pragma once

#include "kivra/overlay/CDrawRoi.h"
#include "kivra/overlay/CShapeTool.h"

class CRoiTool : public CShapeTool<CDrawRoi> {
public:
    explicit CRoiTool(CToolOwner* owner) : CShapeTool<CDrawRoi>(owner) {}

    int32_t GetToolId() override { return plkToolRoi; }
    void OnMouseMove(UINT flags, POINT p) override {
        if (IsCreating()) PassMoveToSelectTool(flags, p);
    }
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonDblClk(UINT flags, POINT p) override { (void)flags, (void)p; }
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnRButtonDown(UINT flags, POINT p) override { (void)flags, (void)p, Cancel(); }
    void OnButtonDown(int button, UINT flags, POINT p) override { ProtocolButtonDown(button, flags, p); }
    void OnButtonUp(int button, UINT flags, POINT p) override { ProtocolButtonUp(button, flags, p); }
    HCURSOR GetCursor() override;
    // Replaces the region; null for the whole layout image (no region).
    CDrawObj* CreateObject(const RECT* logical, bool notify) override;
    void ObjectDeleted(CDrawObj* object) override;
    int32_t GetListedObjectCount() override { return GetCount(); }
    // Deletes the tool's region without events.
    virtual void RemoveCurrent();
};
