/*
 * Selects, moves and resizes objects, and does the dragging for the shape tools that hand their
 * new object over. The press chooses a mode in the shared drag state: a handle of the only
 * selected object, a move of the object hit, or a rubber band over empty space. Moves apply that
 * mode to each selected object, and the release ends it, reports the result and resets the mode.
 * The band is itself a temporary selected object, so it is sized by the same code as a shape.
 */
#include "kivra/overlay/CSelectTool.h"

#include <list>

#include "kivra/overlay/CHandleHolder.h"
#include "kivra/overlay/CToolOwner.h"
#include "kivra/overlay/ToolCursors.h"
#include "platform/win32/winuser.h"

namespace {

bool IsRoi(CDrawObj* o) { return o && o->GetType() == plkToolRoi; }

// Goes through ChangeRect rather than Offset, so the move is marked, repainted and shown in the
// label.
void MoveBy(CDrawObj* o, POINT d) {
    auto* pos = dynamic_cast<CPositionHolder*>(o);
    if (!pos) return;
    RECT r;
    pos->GetRect(r);
    OffsetRect(&r, d.x, d.y);
    pos->ChangeRect(r);
}

void RefreshLabel(CDrawObj* o) {
    if (o->HasLabel() && o->GetLabel()) o->GetLabel()->RefreshLabelText(1);
}

}  // namespace

// Null for a missing owner or a tool of another class; the shape tools then stop the capture
// themselves.
CSelectTool* SelectToolOf(CToolOwner* owner) {
    return owner ? dynamic_cast<CSelectTool*>(owner->GetSelectTool()) : nullptr;
}

CDrawSel* CSelectTool::Band() {
    CDrawSel* band = GetCurrent();
    if (!band) return nullptr;
    // An image load deletes every object, the band too, without telling the tool.
    for (CDrawObj* o : GetOwner()->GetLayer(0))
        if (o == static_cast<CDrawObj*>(band)) return band;
    SetCurrent(nullptr);
    return nullptr;
}

CSelectTool::CSelectTool(CToolOwner* owner)
    : CToolBase(owner), ToolOf<CDrawSel>(owner), cursor_(LoadCursorA(0, IDC_ARROW)) {}

// With Shift any object hit will do; without it, only one that is not selected yet.
bool CSelectTool::CanDragAt(UINT flags, POINT p, CDrawObj* ignore) {
    CToolOwner* o = GetOwner();
    CDrawObj* hit = o->FindObjectAtExcept(ToLogical(p), ignore);
    if (!hit) return false;
    return !o->IsSelected(hit) || (flags & MK_SHIFT) != 0;
}

void CSelectTool::OnLButtonDown(UINT flags, POINT point) {
    CToolOwner* o = GetOwner();
    ToolDragState& drag = Drag();
    POINT p = ToLogical(point);
    // A mode left from an earlier drag would skip the picking below.
    drag.selectMode = kSelectNone;
    // Handles are tried before picking, so a handle lying over another object still resizes. With
    // several objects selected they are not tried at all.
    if (o->GetSelectionCount() == 1)
        if (auto* h = dynamic_cast<CHandleHolder*>(o->GetFirstSelected())) {
            drag.dragHandle = h->HitTestHandles(p.x, p.y, true);
            if (drag.dragHandle != 0) drag.selectMode = kSelectSize;
        }
    if (drag.selectMode == kSelectNone) {
        CDrawObj* picked;
        if (o->IsAltDown()) {
            // Alt steps through stacked objects: the search goes on from the last one picked, or
            // from the first selected one when nothing is remembered.
            if (!lastPicked_) lastPicked_ = o->GetFirstSelected();
            picked = lastPicked_ ? o->FindNextObjectAt(p, lastPicked_) : o->FindObjectAt(p);
        } else {
            picked = o->FindObjectAt(p);
        }
        if (picked) {
            drag.selectMode = kSelectMove;
            if (!o->IsSelected(picked)) {
                // The region of interest is never part of a multiple selection.
                bool add = (flags & MK_SHIFT) != 0;
                if (o->GetSelectionCount() > 0 && (IsRoi(o->GetFirstSelected()) || IsRoi(picked))) add = false;
                o->SelectObject(picked, add);
                lastPicked_ = picked;
            } else if (flags & MK_SHIFT) {
                // Shift on a selected object takes it out of the selection, but the mode stays on
                // move, so a drag now moves the objects that remain selected.
                o->UnselectObject(picked, true);
                lastPicked_ = nullptr;
            }
        } else {
            if (!(flags & MK_CONTROL)) {
                o->SelectObject(nullptr, false);
                lastPicked_ = nullptr;
            }
            auto* band = new CDrawSel(RECT{p.x, p.y, p.x, p.y});
            SetCurrent(band);
            o->AddObject(band, false, -1);
            band->SetTool(this);
            band->SetBeingCreated(true);
            // OnMouseMove walks the selection, so the band has to be selected for its handle 1 to
            // follow the mouse.
            o->SelectObject(band, false);
            drag.selectMode = kSelectNet;
            drag.dragHandle = 1;
        }
    }
    drag.lastLogical = p;
    CToolBase::OnLButtonDown(flags, point);
}

void CSelectTool::OnMouseMove(UINT flags, POINT point) {
    if (!IsCapturing()) {
        Hover(point);
        return;
    }
    CToolOwner* o = GetOwner();
    ToolDragState& drag = Drag();
    POINT p = ToLogical(point);
    // The step since the last message, not since the press: from 10,10 to 14,9 it is 4,-1. That is
    // why lastLogical is updated after each move.
    POINT d{p.x - drag.lastLogical.x, p.y - drag.lastLogical.y};
    // Moving an object can change the selection list (labels), so walk a copy.
    const std::list<CDrawObj*> selected = o->GetSelection();
    for (CDrawObj* obj : selected) {
        if (drag.selectMode == kSelectMove) {
            MoveBy(obj, d);
            CDrawObj* label = obj->GetLabel();
            // A selected label moves by itself, once.
            if (label && !o->IsSelected(label)) MoveBy(label, d);
        } else if ((drag.selectMode == kSelectNet || drag.selectMode == kSelectSize) && drag.dragHandle != 0) {
            RefreshLabel(obj);
            // Unlike a move, a handle takes the absolute position, so it ends up under the mouse
            // whatever the earlier steps were.
            if (auto* h = dynamic_cast<CHandleHolder*>(obj)) h->MoveHandle(drag.dragHandle, p.x, p.y);
        }
    }
    drag.lastLogical = p;
    drag.lastPoint = point;
    (void)flags;
}

void CSelectTool::Hover(POINT point) {
    CToolOwner* o = GetOwner();
    POINT p = ToLogical(point);
    // The arrow is set first so that a cursor from an earlier hover does not stay when nothing is
    // hit.
    cursor_ = LoadCursorA(0, IDC_ARROW);
    if (CToolOwner::GetLastAssignedToolId() == 0 && o->GetSelectionCount() == 1)
        if (auto* h = dynamic_cast<CHandleHolder*>(o->GetFirstSelected())) {
            int handle = h->HitTestHandles(p.x, p.y, true);
            if (handle != 0) {
                cursor_ = h->GetHandleCursor(handle);
                return;
            }
        }
    if (o->FindObjectAt(p)) cursor_ = LoadToolCursor(kCursorMove);
}

void CSelectTool::OnLButtonUp(UINT flags, POINT point) {
    if (!IsCapturing()) return;
    CToolOwner* o = GetOwner();
    ToolDragState& drag = Drag();
    // The band is deleted before the selection by rectangle runs, so it cannot select itself; its
    // rectangle is copied out first.
    if (CDrawSel* band = Band()) {
        RECT r;
        band->GetRect(r);
        CDrawObj* doomed = band;
        SetCurrent(nullptr);
        o->DeleteObject(doomed, false);
        o->Invalidate(false);
        // A band dragged up or left is inverted, such as 50..20, and would have a negative width
        // in the test below.
        r = NormalizedRect(r);
        // A band of a unit or less is a click: it selects nothing.
        if (r.right - r.left > 1 || r.bottom - r.top > 1) o->SelectInRect(r, true);
        drag.selectMode = kSelectNone;
    }
    // Read after the band is gone, so this is an object the band has just selected or the one
    // being dragged.
    CDrawObj* first = o->GetFirstSelected();
    auto* status = dynamic_cast<CObjStatusHolder*>(first);
    // ChangeRect sets the moving mark only on a real change, so a click without a move skips
    // EndMove and merely repaints.
    if (drag.selectMode == kSelectMove && first && status && status->IsMoving()) {
        if (IsRoi(first)) {
            o->SetRoiFromObject(first, true);
        } else {
            RefreshLabel(first);
            o->EndMove(false);
        }
        o->Invalidate(false);
    } else if (drag.selectMode == kSelectSize && first) {
        // A corner dragged past the opposite one leaves the rectangle inverted; 40..15 becomes
        // 15..40 here, before the region or the label is updated.
        if (auto* pos = dynamic_cast<CPositionHolder*>(first)) pos->Normalize();
        // An object still being created reports no scaling; the tool that draws it finishes it.
        if (status && status->IsScaling() && !status->IsBeingCreated()) {
            if (IsRoi(first)) {
                o->SetRoiFromObject(first, true);
            } else {
                RefreshLabel(first);
                o->EndScale(false);
            }
            o->Invalidate(false);
        }
    } else if (drag.selectMode != kSelectNone) {
        o->Invalidate(false);
    }
    drag.selectMode = kSelectNone;
    StopCapture();
    (void)flags, (void)point;
}

void CSelectTool::OnRButtonDown(UINT flags, POINT p) {
    // During a drag the right button means cancel; otherwise it is an ordinary press for the base
    // class.
    if (IsCapturing()) Cancel();
    else CToolBase::OnRButtonDown(flags, p);
}

void CSelectTool::Cancel() {
    if (CDrawSel* band = Band()) {
        CDrawObj* doomed = band;
        // Forgotten before the deletion, so Band cannot return the deleted object afterwards.
        SetCurrent(nullptr);
        GetOwner()->DeleteObject(doomed, false);
        GetOwner()->EndNewObject(true);
    }
    CToolBase::Cancel();
}
