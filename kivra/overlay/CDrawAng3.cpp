/*
 * Draws, measures and hit-tests an angle whose two rays start at point 0. All of these work from
 * the stored point list and cope with an object still being built, so one ray is drawn with two
 * points and the angle stays 0 until there are three. RecalcBounds derives the rectangle from the
 * same points.
 */
#include "kivra/overlay/CDrawAng3.h"

#include <algorithm>
#include <cmath>

#include "kivra/pixels/GeometryHelpers.h"
#include "kivra/overlay/CToolOwner.h"
#include "kivra/overlay/CVecPoints.h"
#include "kivra/overlay/PHStreamRegistry.h"
#include "kivra/overlay/PointRecords.h"
#include "platform/win32/winbase.h"
#include "platform/win32/winuser.h"

namespace {
// Constructing this static object registers Create for the record type during program start-up.
const PHStreamRegistration kAng3Record(plkToolAngle3pt, &CDrawAng3::Create);
}

namespace angle_detail {

HCURSOR AngleHandleCursor() {
    // The cursor is looked up in the module that contains this function, which need not be the
    // executable when the code runs in a DLL.
    return LoadCursorA(ModuleFromAddress(reinterpret_cast<const void*>(&AngleHandleCursor)), MAKEINTRESOURCEA(221));
}

}  // namespace angle_detail

using point_record::PointAt;

CDrawObj* CDrawAng3::Create() { return new CDrawAng3(); }

CDrawAng3::CDrawAng3() = default;
CDrawAng3::CDrawAng3(const RECT& r) : CPositionHolder(r) {}

void CDrawAng3::Draw(HDC dc) {
    PrepareDC(dc);
    int n = GetPointCount();
    if (n >= 2) {
        POINT v = PointAt(*this, 0), a = PointAt(*this, 1);
        MoveToEx(dc, v.x, v.y, nullptr);
        LineTo(dc, a.x, a.y);
        if (n >= 3) {
            POINT b = PointAt(*this, 2);
            MoveToEx(dc, v.x, v.y, nullptr);
            LineTo(dc, b.x, b.y);
        }
    }
    RestoreDC(dc);
}

float CDrawAng3::GetAngle() {
    if (GetPointCount() != 3) return 0.0f;
    float sx = GetCalibScaleX(), sy = GetCalibScaleY();
    POINT v = PointAt(*this, 0), a = PointAt(*this, 1), b = PointAt(*this, 2);
    // The subtraction is done in 64 bits because two 32-bit coordinates can differ by more than 32
    // bits hold. Scaling each axis before atan2 makes the angle right for non-square pixels.
    float rx = sx * float(int64_t(a.x) - v.x), ry = sy * float(int64_t(a.y) - v.y);
    float tx = sx * float(int64_t(b.x) - v.x), ty = sy * float(int64_t(b.y) - v.y);
    // A ray of zero length has no direction.
    if ((rx == 0.0f && ry == 0.0f) || (tx == 0.0f && ty == 0.0f)) return 0.0f;
    const float pi = 3.14159265358979f;
    float d = std::fabs(std::atan2(ry, rx) - std::atan2(ty, tx));
    // Takes the smaller of the two angles: directions of 170 and -170 degrees differ by 340, which
    // becomes 20.
    if (d > pi) d = 2.0f * pi - d;
    return d * 180.0f / pi;
}

bool CDrawAng3::RecalcBounds() {
    const auto& p = Points();
    if (p.empty()) return false;
    RECT box = point_record::PointBounds(p);
    if (RectsEqual(box, Rect())) return false;
    // The old area is invalidated before the rectangle changes and the new one after it, so both
    // are repainted.
    InvalidateThroughOwner();
    SetRect(box);
    InvalidateThroughOwner();
    return true;
}

bool CDrawAng3::HitTest(POINT pt) {
    int n = GetPointCount();
    POINT v = PointAt(*this, 0);
    float limit = float(CPenHolder::GetWidth() + 10);
    switch (n) {
    case 1: return v.x - 5 <= pt.x && pt.x < v.x + 5 && v.y - 5 <= pt.y && pt.y < v.y + 5;
    case 2: return PointToSegmentDistance(pt, v, PointAt(*this, 1)) < limit;
    case 3:
        return PointToSegmentDistance(pt, v, PointAt(*this, 2)) < limit ||
               PointToSegmentDistance(pt, v, PointAt(*this, 1)) < limit;
    default: return false;
    }
}

HCURSOR CDrawAng3::GetHandleCursor(int handle) {
    (void)handle;
    return angle_detail::AngleHandleCursor();
}
