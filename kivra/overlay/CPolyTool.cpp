/*
 * Draws polygon-like shapes by clicks or freehand, or builds them from a list of coordinates. The
 * first click creates the shape with a fixed point and a second one that follows the mouse; each
 * later click leaves that follower in place and adds a new one. Moving with the left button held
 * adds points directly. A double click or a click on the first vertex leads to FinishShape, which
 * drops a surplus follower and clears the current shape; the marker tool finishes on button
 * release instead.
 */
#include "kivra/overlay/CPolyTool.h"

#include "kivra/overlay/ToolCursors.h"
#include "platform/win32/winuser.h"

namespace {

bool SamePoint(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

}  // namespace

HCURSOR CPolyTool::GetCursor() { return freehand_ ? LoadToolCursor(kCursorFreehand) : LoadCursorA(0, IDC_CROSS); }

CDrawObj* CPolyTool::CreateObject(const RECT* logical, bool notify) {
    CDrawPoly* shape = NewShape(logical ? *logical : RECT{0, 0, 0, 0});
    StyleNew(shape, IsArea());
    GetOwner()->AddObject(shape, notify, -1);
    return shape;
}

CDrawObj* CPolyTool::CreateObjectFromPoints(const int32_t* values, int32_t count, bool notify) {
    // Coordinates come in pairs, so an odd count is refused. A count of 0 is accepted, even with a
    // null list, and gives a shape without points.
    if (count < 0 || count % 2 != 0 || (count > 0 && !values)) return nullptr;
    CDrawPoly* shape = NewShapeFromPoints(GetRect());
    StyleNew(shape, IsArea());
    for (int32_t i = 0; i < count / 2; ++i) shape->AddPoint(POINT{values[2 * i], values[2 * i + 1]}, false);
    // The points are added without recalculating, so the bounds are computed once here, before the
    // object is added and its creation ends.
    shape->RecalcBounds();
    GetOwner()->AddObject(shape, notify, -1);
    shape->SetBeingCreated(false);
    return shape;
}

CDrawObj* CPlygFillModTool::CreateObjectFromPoints(const int32_t* values, int32_t count, bool notify) {
    if (count < 0 || count % 2 != 0 || (count > 0 && !values)) return nullptr;
    auto* shape = new CDrawPlygFilled(GetRect());
    StyleNew(shape, false);
    // The qualified calls run CBrushHolder's own setters, bypassing any override. They follow
    // StyleNew so that this fill is the last one set.
    shape->CBrushHolder::SetFilled(true);
    shape->CBrushHolder::SetColor(GetOwner()->GetFillColor());
    for (int32_t i = 0; i < count / 2; ++i) shape->AddPoint(POINT{values[2 * i], values[2 * i + 1]}, false);
    shape->RecalcBounds();
    GetOwner()->AddObject(shape, notify, -1);
    shape->SetBeingCreated(false);
    return shape;
}

void CPolyTool::OnMouseMove(UINT flags, POINT point) {
    CDrawPoly* shape = Current();
    if (shape && (flags & MK_LBUTTON)) {
        // Freehand: one point per mouse message while the button is held.
        POINT p = ToLogical(point);
        shape->AddPoint(p, true);
        if (shape->IsProbe()) GetOwner()->FireObjectIsChanging(shape->GetId());
        // Handles count from 1, so the handle count is also the handle of the point just added.
        Drag().dragHandle = shape->GetHandleCount();
        Drag().lastLogical = p;
        Drag().lastPoint = point;
        freehand_ = true;
        return;
    }
    freehand_ = false;
    // Without the button held, the select tool gets the move and drags the follower handed to it
    // by PlaceVertex.
    if (shape) PassMoveToSelectTool(flags, point);
}

void CPolyTool::PlaceVertex(UINT flags, POINT point) {
    POINT p = ToLogical(point);
    CDrawPoly* shape = Current();
    if (!shape) {
        StartCapture();
        RECT r{p.x, p.y, p.x, p.y};
        shape = static_cast<CDrawPoly*>(CreateObject(&r, false));
        BeginCreation(shape);
        GetOwner()->SelectObject(shape, false);
        shape->AddPoint(p, true);
    } else if (shape->GetPointCount() > 0) {
        POINT first;
        shape->GetPoint(first, 0);
        // A click on the first vertex (in image coordinates) closes the shape.
        if (SamePoint(first, p)) {
            // Ending here adds no vertex for this click; FinishShape decides whether the follower
            // goes.
            OnLButtonDblClk(flags, point);
            return;
        }
    }
    // The point that followed the mouse stays; a new one follows it now.
    POINT follower{p.x + 1, p.y};
    // The follower starts one pixel to the right of the click, an offset FinishShape looks for
    // when it removes a surplus point.
    shape->AddPoint(follower, true);
    HandOverToSelectTool(shape->GetHandleCount(), follower);
}

void CPolyTool::OnLButtonDown(UINT flags, POINT point) {
    CToolBase::OnLButtonDown(flags, point);
    if (UsesFastDisplay()) BeginFastDisplay();
    PlaceVertex(flags, point);
}

void CPolyTool::FinishShape() {
    CDrawPoly* shape = Current();
    // A double click may arrive after a click on the first vertex has already closed the shape;
    // there is then nothing to finish.
    if (!shape) return;
    const int n = shape->GetPointCount();
    if (n > 2) {
        POINT last, previous;
        shape->GetPoint(last, n - 1);
        shape->GetPoint(previous, n - 2);
        // The follower is surplus if it lies on the last vertex or still one pixel to its right:
        // after a vertex at (40,20), a follower at (41,20) is removed. A shape of two points keeps
        // both.
        if (SamePoint(last, previous) || (last.x - 1 == previous.x && last.y == previous.y)) {
            shape->RemoveLastPoint();
            GetOwner()->InvalidateObject(shape);
        }
    }
    shape->SetBeingCreated(false);
    GetOwner()->InvalidateObject(shape);
    GetOwner()->EndNewObject(false);
    Remove(shape);
    // With no current shape, the next click starts a new one.
    SetCurrent(nullptr);
}

void CPolyTool::OnLButtonDblClk(UINT, POINT) {
    StopCapture();
    EndFastDisplay();
    FinishShape();
}

void CPolyTool::Cancel() {
    EndFastDisplay();
    CShapeTool<CDrawPoly>::Cancel();
}

void CMarkerTool::OnLButtonDown(UINT flags, POINT point) {
    CDrawPoly* marker = Current();
    if (marker && marker->GetPointCount() > 0) {
        POINT first;
        marker->GetPoint(first, 0);
        if (SamePoint(first, ToLogical(point))) {
            // Only reached when the marker's release was lost: end it as the
            // release would have, so it is not left half made.
            StopCapture();
            marker->RemoveLastPoint();
            // With the follower gone, fewer than two points make no mark, so the object is removed
            // instead of finished.
            if (marker->GetPointCount() < 2) {
                RemoveObject(marker, false);
                SetCurrent(nullptr);
            } else {
                FinishShape();
            }
            return;
        }
    }
    // Calls the tool base directly, so the fast display step of CPolyTool's press is skipped.
    CToolBase::OnLButtonDown(flags, point);
    PlaceVertex(flags, point);
}

// The release completes the marker. A click without movement leaves two points, one pixel apart,
// and FinishShape keeps both because it trims only above two.
void CMarkerTool::OnLButtonUp(UINT, POINT) {
    StopCapture();
    FinishShape();
}
