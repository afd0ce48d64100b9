// Handles of a point-made object: one per point while it is being created,
// the eight rectangle handles afterwards.
#pragma once

#include "kivra/overlay/CHandleHolder.h"
#include "kivra/overlay/CPolyPosHolder.h"

class CPolyHanHolder : public virtual CPolyPosHolder, public virtual CHandleHolder {
public:
    void SetBeingCreated(bool on) override { PolyPosSetBeingCreated(on); }
    void MoveHandle(int handle, int x, int y) override;
    void GetHandlePoint(POINT& out, int handle) override;
    HCURSOR GetHandleCursor(int handle) override;
    int GetHandleCount() override;
    void DrawCreationHandles(HDC dc, int mode) override { (void)dc, (void)mode; }
    bool CanInvert() override { return false; }
};
