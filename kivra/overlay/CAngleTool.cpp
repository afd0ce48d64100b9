/*
 * Builds an angle object over several clicks. The first click creates the object and adds it to
 * the owner, and each later one appends a point; in between, the newest point is dragged through
 * the select tool, using the drag state set at the end of every click.
 */
#include "kivra/overlay/CAngleTool.h"

#include "platform/win32/winuser.h"

HCURSOR CAng3Tool::GetCursor() { return LoadCursorA(0, IDC_ARROW); }
HCURSOR CAngleTool::GetCursor() { return LoadCursorA(0, IDC_CROSS); }

template <class T, int N>
void CClickAngleTool<T, N>::OnLButtonDown(UINT flags, POINT point) {
    CToolBase::OnLButtonDown(flags, point);
    CToolOwner* owner = this->GetOwner();
    POINT p = this->ToLogical(point);
    if (!this->IsCreating()) {
        this->StartCapture();
        RECT r{p.x, p.y, p.x, p.y};
        auto* o = static_cast<T*>(CreateObject(&r, false));
        this->BeginCreation(o);
        o->AddPoint(p, true);
        owner->SelectObject(o, false);
    } else {
        T* o = this->Current();
        // While it is being created the object has one handle per point.
        if (o->GetHandleCount() < N + 1) {
            o->AddPoint(p, true);
            // With N = 3 the clicks leave 2, then 3 points, and the third click makes 4, the extra
            // one that ends the creation.
            if (o->GetHandleCount() == N + 1) {
                // The last click: drop the point that followed the mouse.
                o->RemoveLastPoint();
                this->StopCapture();
                owner->InvalidateObject(o);
                this->FinishCreation();
            }
        }
    }
    POINT follower{p.x + 1, p.y};
    this->Drag().selectMode = CToolBase::kSelectSize;
    if (T* o = this->Current()) {
        if (o->GetHandleCount() == 1) o->AddPoint(follower, true);
        // The handle number equals the point count, so the newest point is the one dragged.
        this->Drag().dragHandle = o->GetHandleCount();
    }
    this->Drag().lastLogical = follower;
}

template class CClickAngleTool<CDrawAng3, 3>;
template class CClickAngleTool<CDrawAngle, 4>;
