#include "kivra/overlay/CDrawAng3.h"

#include <algorithm>
#include <cmath>

#include "kivra/image/GeometryHelpers.h"
#include "kivra/overlay/CToolOwner.h"
#include "kivra/overlay/CVecPoints.h"
#include "kivra/overlay/PHStreamRegistry.h"
#include "platform/win32/winbase.h"
#include "platform/win32/winuser.h"

namespace {
const PHStreamRegistration kAng3Record(1004, &CDrawAng3::Create);
}

namespace angle_detail {

HCURSOR AngleHandleCursor() {
    return LoadCursorA(ModuleFromAddress(reinterpret_cast<const void*>(&AngleHandleCursor)), MAKEINTRESOURCEA(221));
}

POINT PointAt(const CPolyPosHolder& h, int i) {
    const auto& p = h.Points();
    return size_t(i) < p.size() ? p[size_t(i)] : POINT{0, 0};
}

bool ReadPoints(PHInStream& in, int n, POINT* pts) {
    for (int i = 0; i < n; ++i) {
        in.ReadI32(pts[i].x);
        in.ReadI32(pts[i].y);
    }
    return !in.Fail();
}

}  // namespace angle_detail

using angle_detail::PointAt;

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
    float rx = sx * float(int64_t(a.x) - v.x), ry = sy * float(int64_t(a.y) - v.y);
    float tx = sx * float(int64_t(b.x) - v.x), ty = sy * float(int64_t(b.y) - v.y);
    if ((rx == 0.0f && ry == 0.0f) || (tx == 0.0f && ty == 0.0f)) return 0.0f;
    const float pi = 3.14159265358979f;
    float d = std::fabs(std::atan2(ry, rx) - std::atan2(ty, tx));
    if (d > pi) d = 2.0f * pi - d;
    return d * 180.0f / pi;
}

bool CDrawAng3::RecalcBounds() {
    const auto& p = Points();
    if (p.empty()) return false;
    RECT box{p[0].x, p[0].y, p[0].x, p[0].y};
    for (const POINT& q : p) {
        box.left = std::min(box.left, q.x);
        box.top = std::min(box.top, q.y);
        box.right = std::max(box.right, q.x);
        box.bottom = std::max(box.bottom, q.y);
    }
    if (RectsEqual(box, Rect())) return false;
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

void CDrawAng3::GetHandlePoint(POINT& out, int handle) { out = PointAt(*this, handle - 1); }

HCURSOR CDrawAng3::GetHandleCursor(int handle) {
    (void)handle;
    return angle_detail::AngleHandleCursor();
}

void CDrawAng3::MoveHandle(int handle, int x, int y) {
    int i = handle - 1;
    if (i < 0 || i >= GetPointCount()) return;
    POINT p = PointAt(*this, i);
    if (p.x == x && p.y == y) return;
    SetPoint(i, POINT{x, y});
    RecalcBounds();
    SetScaling(true);
    if (IsProbe() && GetOwner()) GetOwner()->FireObjectIsChanging(GetId());
    if (GetLabel()) GetLabel()->RefreshLabelText(1);
    InvalidateThroughOwner();
}

PHInStream& CDrawAng3::Read(PHInStream& in, int32_t& remaining) {
    uint16_t version = 0;
    if (!in.ReadU16(version) || version != 2) return in;
    int32_t id = 0, width = 0;
    uint32_t color = 0, link = 0;
    POINT pts[3] = {};
    in.ReadI32(id);
    in.ReadU32(color);
    in.ReadI32(width);
    if (!angle_detail::ReadPoints(in, 3, pts) || !in.ReadU32(link)) return in;
    SetId(id);
    for (const POINT& p : pts) AddPoint(p, true);
    TakeLinkWord(link);
    const RECT& r = Rect();
    SetReferenceSize(ClampedSpan(r.left, r.right), ClampedSpan(r.top, r.bottom));
    SetScale(1.0f, 1.0f);
    CPenHolder::SetColor(color);
    CPenHolder::SetWidth(width);
    remaining -= 42;
    return in;
}

PHOutStream& CDrawAng3::Write(PHOutStream& out) {
    out.WriteU16(2);
    out.WriteI32(GetId());
    out.WriteU32(CPenHolder::GetColor());
    out.WriteI32(CPenHolder::GetWidth());
    for (int i = 0; i < 3; ++i) {
        POINT p = PointAt(*this, i);
        out.WriteI32(p.x);
        out.WriteI32(p.y);
    }
    out.WriteU32(MakeLinkWord());
    return out;
}

PHInStream& CDrawAng3::Read16(PHInStream& in, int32_t& remaining) {
    uint16_t width = 0, count = 0;
    uint32_t color = 0;
    int16_t c[6] = {};
    in.ReadU16(width);
    in.ReadU32(color);
    in.ReadU16(count);
    for (int16_t& v : c) in.ReadI16(v);
    if (in.Fail()) return in;
    for (int i = 0; i < 3; ++i) AddPoint(POINT{c[2 * i], c[2 * i + 1]}, true);
    CPenHolder::SetWidth(width);
    CPenHolder::SetColor(color);
    remaining -= 20;
    return in;
}

PHOutStream& CDrawAng3::Write16(PHOutStream& out) {
    out.WriteU16(uint16_t(CPenHolder::GetWidth()));
    out.WriteU32(CPenHolder::GetColor());
    out.WriteU16(3);
    for (int i = 0; i < 3; ++i) {
        POINT p = PointAt(*this, i);
        out.WriteI16(int16_t(p.x));
        out.WriteI16(int16_t(p.y));
    }
    return out;
}
