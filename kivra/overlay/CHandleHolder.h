// The eight selection handles on an object's rectangle.
#pragma once

#include "kivra/overlay/CPositionHolder.h"

class CHandleHolder : public virtual CPositionHolder, public virtual CObjStatusHolder {
public:
    virtual void MoveHandle(int handle, int x, int y);
    // Handle number under (x, y), or 0; without handles 1 when the stored rectangle holds it.
    virtual int HitTestHandles(int x, int y, bool useHandles);
    // ±3 device pixels around the handle point, in logical coordinates.
    virtual void GetHandleRect(RECT& out, int handle);
    virtual void GetHandlePoint(POINT& out, int handle);
    virtual HCURSOR GetHandleCursor(int handle);
    virtual int GetHandleCount() { return 8; }
    // Draws the handles at a fixed device size (mode 1 or 2; others draw nothing).
    virtual void DrawHandles(HDC dc, int mode);
    virtual void DrawCreationHandles(HDC dc, int mode) { DrawHandles(dc, mode); }
    virtual bool CanInvert() { return false; }

protected:
    void RectHandlePoint(POINT& out, int handle) const;
    HCURSOR RectHandleCursor(int handle) const;
};
