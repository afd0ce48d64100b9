/*
 * Draws, measures and hit-tests a segment between two stored points, and lets each end be dragged.
 * The rectangle is derived from the points: Draw, HitTest and GetLength read the points, while
 * Intersects tests the rectangle once there are two. A change of points must therefore be followed
 * by RecalcBounds, as MoveHandle does. The record methods pass the points to the shared
 * point_record helpers.
 */
#include "kivra/overlay/CDrawLine.h"

#include <cmath>

#include "kivra/pixels/GeometryHelpers.h"
#include "kivra/overlay/CToolOwner.h"
#include "kivra/overlay/CVecPoints.h"
#include "kivra/overlay/PHStreamRegistry.h"
#include "kivra/overlay/PointRecords.h"
#include "platform/win32/winuser.h"

namespace {
const PHStreamRegistration kLineRecord(plkToolLine, &CDrawLine::Create);
}

CDrawObj* CDrawLine::Create() { return new CDrawLine(); }

CDrawLine::CDrawLine() = default;
CDrawLine::CDrawLine(const RECT& r) : CPositionHolder(r) {}

POINT CDrawLine::PointOr0(int i) const { return point_record::PointAt(*this, i); }

bool CDrawLine::RecalcBounds() {
    const auto& p = Points();
    if (p.empty()) return false;
    RECT box = NormalizedRect(RECT{p.front().x, p.front().y, p.back().x, p.back().y});
    // Invalidated once with the old rectangle and once with the new, so both the place the line
    // left and the one it now covers are repainted.
    InvalidateThroughOwner();
    SetRect(box);
    InvalidateThroughOwner();
    return true;
}

void CDrawLine::Draw(HDC dc) {
    PrepareDC(dc);
    if (GetPointCount() >= 2) {
        POINT a = PointOr0(0), b = PointOr0(1);
        MoveToEx(dc, a.x, a.y, nullptr);
        LineTo(dc, b.x, b.y);
    }
    RestoreDC(dc);
}

// Read from the stored list: asked for every line at every repaint and change.
bool CDrawLine::GetSegment(POINT& a, POINT& b) const {
    const auto& p = Points();
    if (p.size() < 2) return false;
    a = p[0];
    b = p[1];
    return true;
}

float CDrawLine::GetLength() {
    if (GetPointCount() < 2) return 0.0f;
    return CalibratedDistance(PointOr0(0), PointOr0(1));
}

bool CDrawLine::Intersects(const RECT& q) {
    const auto& p = Points();
    if (p.empty()) return false;
    if (p.size() == 1) return q.left <= p[0].x && p[0].x < q.right && q.top <= p[0].y && p[0].y < q.bottom;
    RECT own = NormalizedRect(Rect()), nq = NormalizedRect(q), out;
    // A level or upright line has an empty rectangle, which IntersectRect would never match; the
    // margin of 10 gives it an extent.
    InflateRect(&own, 10, 10);
    return IntersectRect(&out, &own, &nq) != FALSE;
}

bool CDrawLine::HitTest(POINT pt) {
    const auto& p = Points();
    if (p.empty()) return false;
    if (p.size() == 1) return p[0].x - 10 <= pt.x && pt.x < p[0].x + 10 && p[0].y - 10 <= pt.y && pt.y < p[0].y + 10;
    // A pen of width 3 is hit at distances below 23.
    float limit = float(CPenHolder::GetWidth() + 20);
    for (size_t i = 0; i + 1 < p.size(); ++i)
        if (PointToSegmentDistance(pt, p[i], p[i + 1]) < limit) return true;
    return false;
}

int CDrawLine::GetHandleCount() { return GetPointCount() < 2 ? GetPointCount() : 2; }

// Handles are numbered from 1 and points from 0.
void CDrawLine::GetHandlePoint(POINT& out, int handle) { out = PointOr0(handle - 1); }

HCURSOR CDrawLine::GetHandleCursor(int handle) {
    (void)handle;
    return LoadCursorA(0, IDC_SIZENWSE);
}

void CDrawLine::MoveHandle(int handle, int x, int y) {
    int i = handle - 1;
    if (i < 0 || i >= GetHandleCount()) return;
    POINT p = PointOr0(i);
    // A drag that changes nothing ends here, without a repaint or notification.
    if (p.x == x && p.y == y) return;
    SetScaling(true);
    SetPoint(i, POINT{x, y});
    // The rectangle is brought up to date before the owner and the label hear of the change, so
    // both find the new geometry.
    RecalcBounds();
    if (IsProbe() && GetOwner()) GetOwner()->FireObjectIsChanging(GetId());
    if (GetLabel()) GetLabel()->RefreshLabelText(1);
    InvalidateThroughOwner();
}

PHInStream& CDrawLine::ReadBody16(PHInStream& in, bool withCount) {
    point_record::Read16(*this, in, 2, withCount);
    return in;
}

PHOutStream& CDrawLine::WriteBody16(PHOutStream& out, bool withCount) {
    point_record::Write16(*this, out, 2, withCount);
    return out;
}
