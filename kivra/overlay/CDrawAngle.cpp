/*
 * Measures the angle between two lines at the point where they cross when extended.
 * ComputeIntersection stores that crossing and whether it exists; RecalcBounds and GetBounds
 * refresh it, while Draw and GetAngle only read it. After points change, the bounds must therefore
 * be recalculated before the angle is read or the object drawn.
 */
#include "kivra/overlay/CDrawAngle.h"

#include <algorithm>
#include <cmath>

#include "kivra/overlay/CDrawAng3.h"
#include "kivra/overlay/CToolOwner.h"
#include "kivra/overlay/CVecPoints.h"
#include "kivra/overlay/PHStreamRegistry.h"
#include "kivra/overlay/PointRecords.h"

namespace {
const PHStreamRegistration kAngleRecord(plkToolAngle, &CDrawAngle::Create);
}

using point_record::PointAt;

CDrawObj* CDrawAngle::Create() { return new CDrawAngle(); }

CDrawAngle::CDrawAngle() = default;
CDrawAngle::CDrawAngle(const RECT& r) : CPositionHolder(r) {}

void CDrawAngle::ComputeIntersection() const {
    ix_ = iy_ = 0;
    hasIntersection_ = false;
    if (GetPointCount() != 4) return;
    double x0 = PointAt(*this, 0).x, y0 = PointAt(*this, 0).y, x1 = PointAt(*this, 1).x, y1 = PointAt(*this, 1).y;
    double x2 = PointAt(*this, 2).x, y2 = PointAt(*this, 2).y, x3 = PointAt(*this, 3).x, y3 = PointAt(*this, 3).y;
    double x, y;
    // A vertical line has no slope, so the other line is evaluated at its x. Two vertical lines
    // have no crossing.
    if (x1 == x0) {
        if (x3 == x2) return;
        x = x0;
        y = y2 + (y3 - y2) / (x3 - x2) * (x0 - x2);
    } else if (x3 == x2) {
        x = x2;
        y = y0 + (y1 - y0) / (x1 - x0) * (x2 - x0);
    } else {
        double m1 = (y1 - y0) / (x1 - x0), m2 = (y3 - y2) / (x3 - x2);
        double b1 = y0 - m1 * x0, b2 = y2 - m2 * x2;
        if (m1 == m2) return;
        // Solves y = m1 * x + b1 and y = m2 * x + b2, rounding up. Lines (0,0)-(10,10) and
        // (0,5)-(5,0) have slopes 1 and -1 and offsets 0 and 5, so they cross at 2.5, stored as
        // (3, 3).
        x = std::ceil((b2 - b1) / (m1 - m2));
        y = std::ceil((b2 * m1 - b1 * m2) / (m1 - m2));
    }
    // Nearly parallel lines cross far outside any image: no crossing is marked.
    if (!(std::fabs(x) <= kMaxRecordCoordinate) || !(std::fabs(y) <= kMaxRecordCoordinate)) return;
    // The negated tests above also reject NaN and infinity, so only finite values are converted.
    ix_ = int32_t(x);
    iy_ = int32_t(y);
    hasIntersection_ = true;
}

void CDrawAngle::Draw(HDC dc) {
    PrepareDC(dc);
    int n = GetPointCount();
    if (n >= 2) {
        POINT a = PointAt(*this, 0), b = PointAt(*this, 1);
        MoveToEx(dc, a.x, a.y, nullptr);
        LineTo(dc, b.x, b.y);
    }
    if (n == 4) {
        POINT c = PointAt(*this, 2), d = PointAt(*this, 3);
        MoveToEx(dc, c.x, c.y, nullptr);
        LineTo(dc, d.x, d.y);
        if (hasIntersection_) {
            MoveToEx(dc, ix_ - 3, iy_ - 3, nullptr);
            LineTo(dc, ix_ + 2, iy_ + 2);
            MoveToEx(dc, ix_ - 3, iy_ + 2, nullptr);
            LineTo(dc, ix_ + 2, iy_ - 3);
        }
    }
    RestoreDC(dc);
}

float CDrawAngle::GetAngle() {
    if (GetPointCount() != 4 || !hasIntersection_) return 0.0f;
    double sx = GetCalibScaleX(), sy = GetCalibScaleY();
    // The rays run from the crossing to the first and the last point, which decides which of the
    // two supplementary angles is reported. For (0,0)-(10,10) and (0,10)-(10,0) the crossing is
    // (5, 5), and the rays (-5,-5) and (5,-5) give 90 degrees at equal scales.
    POINT a = PointAt(*this, 0), b = PointAt(*this, 3);
    double rx = sx * (double(a.x) - ix_), ry = sy * (double(a.y) - iy_);
    double tx = sx * (double(b.x) - ix_), ty = sy * (double(b.y) - iy_);
    if ((rx == 0.0 && ry == 0.0) || (tx == 0.0 && ty == 0.0)) return 0.0f;
    const double pi = 3.141592653589793;
    double d = std::fabs(std::atan2(ry, rx) - std::atan2(ty, tx));
    if (d > pi) d = 2.0 * pi - d;
    return float(d * 180.0 / pi);
}

bool CDrawAngle::RecalcBounds() {
    const auto& p = Points();
    if (p.empty()) return false;
    RECT box = point_record::PointBounds(p);
    if (p.size() == 4) {
        ComputeIntersection();
        if (hasIntersection_) {
            // The margin of 3 covers the strokes of the small cross that Draw puts around the
            // crossing.
            box.left = std::min(box.left, ix_ - 3);
            box.top = std::min(box.top, iy_ - 3);
            box.right = std::max(box.right, ix_ + 3);
            box.bottom = std::max(box.bottom, iy_ + 3);
        }
    }
    // Repaints even when the box is unchanged, because a point moved inside it can still shift the
    // crossing.
    InvalidateThroughOwner();
    SetRect(box);
    InvalidateThroughOwner();
    return true;
}

void CDrawAngle::GetBounds(RECT& out) const {
    RECT r = Rect();
    ComputeIntersection();
    if (hasIntersection_) {
        r.left = std::min(r.left, ix_);
        r.top = std::min(r.top, iy_);
        r.right = std::max(r.right, ix_);
        r.bottom = std::max(r.bottom, iy_);
    }
    out = r;
}

void CDrawAngle::ChangeRect(const RECT& r) {
    RECT old = Rect();
    if (RectsEqual(r, old)) return;
    InvalidateThroughOwner();
    // Only the shift of the top left corner counts: from (10, 20) to (15, 18), every point moves
    // by (5, -2). A different width or height does not stretch the lines.
    LONG dx = r.left - old.left, dy = r.top - old.top;
    for (int i = 0; i < GetPointCount(); ++i) {
        POINT p = PointAt(*this, i);
        SetPoint(i, POINT{p.x + dx, p.y + dy});
    }
    // Moves the stored crossing along with the points, before the label text is refreshed.
    RecalcBounds();
    if (!IsBeingCreated()) SetMoving(true);
    if (IsProbe() && GetOwner()) GetOwner()->FireObjectIsChanging(GetId());
    if (GetLabel()) GetLabel()->RefreshLabelText(1);
    // RecalcBounds has set a rectangle of its own, so the requested one is put back last.
    SetRect(r);
    InvalidateThroughOwner();
}

HCURSOR CDrawAngle::GetHandleCursor(int handle) {
    (void)handle;
    return angle_detail::AngleHandleCursor();
}
