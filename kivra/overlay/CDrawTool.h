// Base of every mouse tool. Points are device (client) coordinates; flags are
// the message's mouse-key flags. The defaults here are the idle ones; the
// capture, auto-scroll and selection behaviour of the base belongs with the tools.
#pragma once

#include <cstdint>

#include "kivra/KIVRALibConstants.h"
#include "platform/win32/wintypes.h"

class CDrawObj;
class CToolOwner;

class CDrawTool {
public:
    explicit CDrawTool(CToolOwner* owner) : owner_(owner) {}
    virtual ~CDrawTool() = default;
    CDrawTool(const CDrawTool&) = delete;
    CDrawTool& operator=(const CDrawTool&) = delete;

    virtual int32_t GetToolId() { return -1; }
    virtual void OnMouseMove(UINT flags, POINT p) { (void)flags, (void)p; }
    virtual void OnLButtonDown(UINT flags, POINT p) { (void)flags, (void)p; }
    virtual void OnLButtonDblClk(UINT flags, POINT p) { (void)flags, (void)p; }
    virtual void OnLButtonUp(UINT flags, POINT p) { (void)flags, (void)p; }
    virtual void OnRButtonDown(UINT flags, POINT p) { (void)flags, (void)p; }
    virtual void OnRButtonUp(UINT flags, POINT p) { (void)flags, (void)p; }
    virtual void OnRButtonDblClk(UINT flags, POINT p) { (void)flags, (void)p; }
    virtual void OnButtonDown(int button, UINT flags, POINT p) { (void)button, (void)flags, (void)p; }
    virtual void OnButtonUp(int button, UINT flags, POINT p) { (void)button, (void)flags, (void)p; }
    virtual void OnButtonDblClk(int button, UINT flags, POINT p) { (void)button, (void)flags, (void)p; }
    virtual void OnMouseWheel(UINT flags, int delta, POINT p) { (void)flags, (void)delta, (void)p; }
    virtual RECT GetRect() { return RECT{0, 0, 0, 0}; }
    virtual CDrawObj* CreateObject(const RECT* logical, bool notify) {
        (void)logical, (void)notify;
        return nullptr;
    }
    virtual CDrawObj* CreateObjectFromPoints(const int32_t* values, int32_t count, bool notify) {
        (void)values, (void)count, (void)notify;
        return nullptr;
    }
    virtual void RemoveObject(CDrawObj* object, bool notify) { (void)object, (void)notify; }
    virtual void ObjectDeleted(CDrawObj* object) { (void)object; }
    virtual void EndEdit(bool cancel) { (void)cancel; }
    virtual void OnEditMaxText() {}
    virtual void OnEditKillFocus() {}
    virtual void OnEditUpdate() {}
    virtual bool IsCapturing() { return false; }
    virtual void OnTimer() {}
    virtual void StopCapture() {}
    virtual void StartCapture() {}
    virtual HCURSOR GetCursor() { return 0; }
    virtual void Cancel() {}
    virtual bool IsWorking() { return IsCapturing(); }
    virtual void OnCaptureChanged() {}
    virtual void BeginFastDisplay() {}
    virtual void EndFastDisplay() {}

    // Objects the tool keeps in its list (the region-of-interest tool's count
    // is left out of the owner's object count).
    virtual int32_t GetListedObjectCount() { return 0; }

    CToolOwner* GetOwner() const { return owner_; }

private:
    CToolOwner* owner_;
};
