/*
 * Chooses between point handles and rectangle handles by asking IsBeingCreated in each call, so
 * count, positions, cursors and moves switch together when creation ends.
 */
#include "kivra/overlay/CPolyHanHolder.h"

#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CToolOwner.h"
#include "platform/win32/winuser.h"

void CPolyHanHolder::MoveHandle(int handle, int x, int y) {
    if (!IsBeingCreated()) {
        CHandleHolder::MoveHandle(handle, x, y);
        InvalidateThroughOwner();
        return;
    }
    int i = handle - 1;
    if (i < 0 || i >= GetPointCount()) return;  // no such point
    POINT p;
    GetPoint(p, i);
    // An unchanged position returns before any event or redraw.
    if (p.x == x && p.y == y) return;
    SetScaling(true);
    if (IsProbe()) {
        // This class has no object id of its own, so the cast looks for the CDrawObj that the
        // whole object may also be; if there is none, no event is fired.
        auto* self = dynamic_cast<CDrawObj*>(this);
        if (self && GetOwner()) GetOwner()->FireObjectIsChanging(self->GetId());
    }
    SetPoint(i, POINT{x, y});
    RecalcBounds();
    InvalidateThroughOwner();
}

void CPolyHanHolder::GetHandlePoint(POINT& out, int handle) {
    if (IsBeingCreated()) {
        int i = handle - 1;
        if (i >= 0 && i < GetPointCount()) {
            GetPoint(out, i);
            return;
        }
    }
    // Also reached during creation when the handle matches no point.
    RectHandlePoint(out, handle);
}

HCURSOR CPolyHanHolder::GetHandleCursor(int handle) {
    if (IsBeingCreated()) return LoadCursorA(0, IDC_ARROW);
    return RectHandleCursor(handle);
}

int CPolyHanHolder::GetHandleCount() { return IsBeingCreated() ? GetPointCount() : 8; }
