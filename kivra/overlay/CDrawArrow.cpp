/*
 * Draws a line with a filled triangular head at its second point. Draw also stores the two rear
 * head corners, which GetBounds uses to widen the line's rectangle.
 */
#include "kivra/overlay/CDrawArrow.h"

#include <algorithm>
#include <cmath>

#include "kivra/overlay/PHStreamRegistry.h"

namespace {
const PHStreamRegistration kArrowRecord(plkToolArrow, &CDrawArrow::Create);
}

CDrawObj* CDrawArrow::Create() { return new CDrawArrow(); }

CDrawArrow::CDrawArrow() = default;
CDrawArrow::CDrawArrow(const RECT& r) : CPositionHolder(r), CDrawLine(r) {}

void CDrawArrow::Draw(HDC dc) {
    if (GetPointCount() < 2) return;
    POINT p0 = PointOr0(0), p1 = PointOr0(1);
    // 64-bit: the coordinates of a stored line may use the whole 32-bit range.
    double fx = double(p1.x) - p0.x, fy = double(p1.y) - p0.y;
    int64_t len = int64_t(std::sqrt(fx * fx + fy * fy));
    // Leaves before the divisions by len, and keeps the head corners of the previous drawing.
    if (len <= 2) return;
    // The head is a tenth of the length, held within 20 to 50. From (0,0) to (300,0) it is 30
    // long, with rear corners (270, 7) and (270, -7).
    int64_t h = std::clamp<int64_t>(len / 10, 20, 50);
    LONG dx = LONG(h * (int64_t(p1.x) - p0.x) / len);
    LONG dy = LONG(h * (int64_t(p1.y) - p0.y) / len);
    headA_ = POINT{p1.x - dx - dy / 4, p1.y - dy + dx / 4};
    headB_ = POINT{p1.x - dx + dy / 4, p1.y - dy - dx / 4};
    PrepareDC(dc);
    MoveToEx(dc, p0.x, p0.y, nullptr);
    // The shaft stops at the base of the head, not at its tip.
    LineTo(dc, p1.x - dx, p1.y - dy);
    POINT head[3] = {p1, headA_, headB_};
    Polygon(dc, head, 3);
    RestoreDC(dc);
}

void CDrawArrow::GetBounds(RECT& out) const {
    RECT r = NormalizedRect(Rect());
    for (const POINT& p : {headA_, headB_}) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    out = r;
}

PHInStream& CDrawArrow::Read16(PHInStream& in, int32_t& remaining) {
    ReadBody16(in, false);
    // Matches GetStreamSize16, and is subtracted only after a successful read.
    if (!in.Fail()) remaining -= 14;
    return in;
}

PHOutStream& CDrawArrow::Write16(PHOutStream& out) { return WriteBody16(out, false); }
