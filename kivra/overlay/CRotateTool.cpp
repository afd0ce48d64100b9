/*
 * Turns a single selected poly-polygon by following the angle of the mouse around its centre. The
 * press records the start point, the centre and the rotation at that moment, and each move derives
 * the new rotation from these. A press on any other selection leaves no object, so the drag then
 * changes nothing.
 */
#include "kivra/overlay/CRotateTool.h"

#include <cmath>

#include "kivra/overlay/CDrawPPoly.h"
#include "kivra/overlay/CToolOwner.h"
#include "platform/win32/winuser.h"

namespace {

float Degrees(float radians) { return radians / 3.1415927f * 180.0f; }

}  // namespace

void CRotateTool::OnLButtonDown(UINT flags, POINT point) {
    CToolOwner* owner = GetOwner();
    start_ = ToLogical(point);
    object_ = nullptr;
    CDrawObj* first = owner->GetFirstSelected();
    if (owner->GetSelectionCount() == 1 && first && first->GetType() == plkToolPolyPolygon)
        if (auto* drawing = dynamic_cast<CDrawPPoly*>(first)) {
            owner->SelectObject(first, (flags & MK_SHIFT) != 0);
            startRotation_ = drawing->GetRotation();
            centre_ = drawing->GetCentre();
            object_ = first;
        }
    CToolBase::OnLButtonDown(flags, point);
}

void CRotateTool::OnMouseMove(UINT flags, POINT point) {
    // Only while it is still the selected object (an image load deletes it).
    if (object_ && !GetOwner()->IsSelected(object_)) object_ = nullptr;
    // The selection check above has to come first, since dynamic_cast reads the object and a
    // deleted one must not be touched.
    auto* drawing = dynamic_cast<CDrawPPoly*>(object_);
    if (IsCapturing() && drawing) {
        POINT p = ToLogical(point);
        auto same = [](POINT a, POINT b) { return a.x == b.x && a.y == b.y; };
        // A point on the centre has no direction, so no angle can be taken from it.
        if (!same(centre_, start_) && !same(centre_, p)) {
            float a0 = Degrees(std::atan2(float(start_.y - centre_.y), float(start_.x - centre_.x)));
            float a1 = Degrees(std::atan2(float(p.y - centre_.y), float(p.x - centre_.x)));
            GetOwner()->InvalidateObject(drawing);
            // Computed from the values of the press, so rounding does not add up over a drag. With
            // a start rotation of 30, pressing at centre + (10, 0) and moving to centre + (0, 10)
            // gives 90 - 0 + 30 = 120.
            drawing->SetRotation(a1 - a0 + startRotation_);
            GetOwner()->InvalidateObject(drawing);
        }
    }
    CToolBase::OnMouseMove(flags, point);
}
