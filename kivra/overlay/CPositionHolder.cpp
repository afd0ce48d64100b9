/*
 * Keeps the rectangle of an overlay object and changes it. Mirrors, offsets, corner moves and
 * normalisation all end in the virtual SetRect, so a derived shape that overrides it takes part in
 * each of them. ChangeRect adds the side effects of an edit around that setter: status, probe
 * event, repaint and label text. Overlap tests use normalised copies, so the stored rectangle may
 * be inverted while a corner is dragged.
 */
#include "kivra/overlay/CPositionHolder.h"

#include <algorithm>

#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CToolOwner.h"
#include "platform/win32/wingdi.h"

RECT NormalizedRect(const RECT& r) {
    return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
}

bool RectsEqual(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void CPositionHolder::MirrorX(POINT size) {
    RECT r = rect_;
    // The edges swap roles so that left stays below right: in an image 100 wide, 10..30 becomes
    // 70..90.
    SetRect(RECT{size.x - r.right, r.top, size.x - r.left, r.bottom});
}

void CPositionHolder::MirrorY(POINT size) {
    RECT r = rect_;
    SetRect(RECT{r.left, size.y - r.bottom, r.right, size.y - r.top});
}

void CPositionHolder::InvalidateThroughOwner() {
    if (CToolOwner* o = GetOwner()) o->InvalidateObject(this);
}

void CPositionHolder::RefreshOwnLabel() {
    auto* self = dynamic_cast<CDrawObj*>(this);
    if (self && self->GetLabel()) self->GetLabel()->RefreshLabelText(1);
}

void CPositionHolder::ChangeRect(const RECT& r) {
    if (RectsEqual(r, rect_)) return;
    // CSelectTool reads this mark on release to decide whether a move has to be ended.
    if (!IsBeingCreated()) SetMoving(true);
    if (IsProbe()) {
        auto* self = dynamic_cast<CDrawObj*>(this);
        if (self && GetOwner()) GetOwner()->FireObjectIsChanging(self->GetId());
    }
    // Invalidated before and after the change, because the old and the new area both need
    // repainting.
    InvalidateThroughOwner();
    SetRect(r);
    InvalidateThroughOwner();
    RefreshOwnLabel();
}

bool CPositionHolder::Intersects(const RECT& r) {
    RECT a = NormalizedRect(rect_), b = NormalizedRect(r), out;
    return IntersectRect(&out, &a, &b) != FALSE;
}

// The point becomes a one-unit square, since IntersectRect reports no overlap for an empty
// rectangle.
bool CPositionHolder::HitTest(POINT p) { return Intersects(RECT{p.x, p.y, p.x + 1, p.y + 1}); }

void CPositionHolder::SetCorner(int x, int y) {
    RECT r = rect_;
    r.right = x;
    r.bottom = y;
    SetRect(r);
}

void CPositionHolder::Offset(int dx, int dy) {
    RECT r = rect_;
    SetRect(RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy});
}

void CPositionHolder::Normalize() { SetRect(NormalizedRect(rect_)); }

void CPositionHolder::WriteCoords(PHOutStream& out) const {
    out.WriteI32(rect_.left);
    out.WriteI32(rect_.top);
    out.WriteI32(rect_.right);
    out.WriteI32(rect_.bottom);
}
