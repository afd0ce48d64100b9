/*
 * Draws, hit-tests and streams a rectangle whose corners are quarter ellipses. The corner size is
 * the full width and height of that ellipse, and the ninth handle sits half of it in from the
 * bottom right. CornerHandle turns the size into that point and MoveHandle turns a dragged point
 * back into a size, so the two must change together.
 */
#include "kivra/overlay/CDrawRRect.h"

#include <algorithm>

#include "kivra/overlay/CDrawRect.h"
#include "kivra/overlay/CToolOwner.h"
#include "kivra/overlay/CVecPoints.h"
#include "kivra/overlay/PHStreamRegistry.h"
#include "kivra/overlay/RectRecords.h"
#include "platform/win32/gdi_owner.h"
#include "platform/win32/winuser.h"

namespace {
const PHStreamRegistration kRoundRectRecord(plkToolRoundRect, &CDrawRRect::Create);
}

CDrawObj* CDrawRRect::Create() { return new CDrawRRect(); }

CDrawRRect::CDrawRRect() = default;
CDrawRRect::CDrawRRect(const RECT& r) : CPositionHolder(r) {}

void CDrawRRect::Draw(HDC dc) {
    PrepareDC(dc);
    const RECT& r = Rect();
    RoundRect(dc, r.left, r.top, r.right, r.bottom, cornerW_, cornerH_);
    RestoreDC(dc);
}

bool CDrawRRect::Intersects(const RECT& q) {
    RECT nq = NormalizedRect(q), own = NormalizedRect(Rect()), out;
    if (!IntersectRect(&out, &nq, &own)) return false;
    // The boxes overlap, but the query may touch only the part cut off by a rounded corner; the
    // region settles that. If no region can be made, the answer is no hit.
    GdiObject rgn(CreateRoundRectRgn(own.left, own.top, own.right, own.bottom, cornerW_, cornerH_));
    return rgn && RectInRegion(rgn.Get(), &nq);
}

POINT CDrawRRect::CornerHandle() const {
    const RECT& r = Rect();
    // With a right edge at 100 and a corner width of 16 the handle is at x = 92.
    return POINT{TruncToLong(double(std::max(r.left, r.right)) - cornerW_ / 2),
                 TruncToLong(double(std::max(r.top, r.bottom)) - cornerH_ / 2)};
}

void CDrawRRect::GetBounds(RECT& out) const {
    RECT r = NormalizedRect(Rect());
    // A corner size over twice the box puts the handle outside it: a box from 0 to 10 with corner
    // width 40 has its handle at -10, and the bounds must cover it.
    POINT h = CornerHandle();
    r.left = std::min(r.left, h.x);
    r.top = std::min(r.top, h.y);
    r.right = std::max(r.right, h.x);
    r.bottom = std::max(r.bottom, h.y);
    out = r;
}

void CDrawRRect::GetHandlePoint(POINT& out, int handle) {
    if (handle == 9) out = CornerHandle();
    else CHandleHolder::GetHandlePoint(out, handle);
}

HCURSOR CDrawRRect::GetHandleCursor(int handle) {
    if (handle == 9) return LoadCursorA(0, IDC_SIZEALL);
    return CHandleHolder::GetHandleCursor(handle);
}

void CDrawRRect::MoveHandle(int handle, int x, int y) {
    if (handle != 9) {
        CHandleHolder::MoveHandle(handle, x, y);
        return;
    }
    RECT n = NormalizedRect(Rect());
    // The handle stays between the centre and one pixel inside the edge. In a box from 0 to 100, x
    // = 80 gives width 40, x = 120 gives 2 and x = 20 gives 100.
    LONG hx = x > n.right - 1 ? n.right - 1 : std::max<LONG>(x, n.left + (n.right - n.left) / 2);
    LONG hy = y > n.bottom - 1 ? n.bottom - 1 : std::max<LONG>(y, n.top + (n.bottom - n.top) / 2);
    cornerW_ = TruncToLong(2.0 * (double(n.right) - hx));
    cornerH_ = TruncToLong(2.0 * (double(n.bottom) - hy));
    InvalidateThroughOwner();
}

PHInStream& CDrawRRect::Read(PHInStream& in, int32_t& remaining) {
    uint16_t version = 0;
    if (!in.ReadU16(version) || version != 2) return in;
    rect_record::Body b;
    int32_t cw = 0, ch = 0;
    uint32_t link = 0;
    rect_record::ReadBody(in, b);
    in.ReadI32(cw);
    in.ReadI32(ch);
    if (!in.ReadU32(link)) return in;
    SetId(b.id);
    TakeLinkWord(link);
    rect_record::ApplyStyle(*this, b);
    SetRect(b.rect);
    SetCornerSize(cw, ch);
    remaining -= GetStreamSize();
    return in;
}

PHOutStream& CDrawRRect::Write(PHOutStream& out) {
    out.WriteU16(2);
    rect_record::WriteBody(out, *this, Rect());
    out.WriteI32(cornerW_);
    out.WriteI32(cornerH_);
    out.WriteU32(MakeLinkWord());
    return out;
}

PHInStream& CDrawRRect::Read16(PHInStream& in, int32_t& remaining) {
    if (!rect_record::ReadBody16(*this, in)) return in;
    remaining -= 20;
    // Replaces the default 16 x 16, which would otherwise round the corners.
    SetCornerSize(0, 0);
    return in;
}

PHOutStream& CDrawRRect::Write16(PHOutStream& out) {
    rect_record::WriteBody16(out, *this, Rect());
    return out;
}
