#include "kivra/overlay/CDrawLine.h"

#include <cmath>

#include "kivra/image/GeometryHelpers.h"
#include "kivra/overlay/CToolOwner.h"
#include "kivra/overlay/CVecPoints.h"
#include "kivra/overlay/PHStreamRegistry.h"
#include "platform/win32/winuser.h"

namespace {
const PHStreamRegistration kLineRecord(1003, &CDrawLine::Create);
}

CDrawObj* CDrawLine::Create() { return new CDrawLine(); }

CDrawLine::CDrawLine() = default;
CDrawLine::CDrawLine(const RECT& r) : CPositionHolder(r) {}

POINT CDrawLine::PointOr0(int i) const {
    const auto& p = Points();
    return size_t(i) < p.size() ? p[size_t(i)] : POINT{0, 0};
}

bool CDrawLine::RecalcBounds() {
    const auto& p = Points();
    if (p.empty()) return false;
    RECT box = NormalizedRect(RECT{p.front().x, p.front().y, p.back().x, p.back().y});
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

float CDrawLine::GetLength() {
    if (GetPointCount() < 2) return 0.0f;
    return CalibratedDistance(PointOr0(0), PointOr0(1));
}

bool CDrawLine::Intersects(const RECT& q) {
    const auto& p = Points();
    if (p.empty()) return false;
    if (p.size() == 1) return q.left <= p[0].x && p[0].x < q.right && q.top <= p[0].y && p[0].y < q.bottom;
    RECT own = NormalizedRect(Rect()), nq = NormalizedRect(q), out;
    InflateRect(&own, 10, 10);
    return IntersectRect(&out, &own, &nq) != FALSE;
}

bool CDrawLine::HitTest(POINT pt) {
    const auto& p = Points();
    if (p.empty()) return false;
    if (p.size() == 1)
        return p[0].x - 10 <= pt.x && pt.x < p[0].x + 10 && p[0].y - 10 <= pt.y && pt.y < p[0].y + 10;
    float limit = float(CPenHolder::GetWidth() + 20);
    for (size_t i = 0; i + 1 < p.size(); ++i)
        if (PointToSegmentDistance(pt, p[i], p[i + 1]) < limit) return true;
    return false;
}

int CDrawLine::GetHandleCount() { return GetPointCount() < 2 ? GetPointCount() : 2; }

void CDrawLine::GetHandlePoint(POINT& out, int handle) { out = PointOr0(handle - 1); }

HCURSOR CDrawLine::GetHandleCursor(int handle) {
    (void)handle;
    return LoadCursorA(0, IDC_SIZENWSE);
}

void CDrawLine::MoveHandle(int handle, int x, int y) {
    int i = handle - 1;
    if (i < 0 || i >= GetHandleCount()) return;
    POINT p = PointOr0(i);
    if (p.x == x && p.y == y) return;
    SetScaling(true);
    SetPoint(i, POINT{x, y});
    RecalcBounds();
    if (IsProbe() && GetOwner()) GetOwner()->FireObjectIsChanging(GetId());
    if (GetLabel()) GetLabel()->RefreshLabelText(1);
    InvalidateThroughOwner();
}

PHInStream& CDrawLine::Read(PHInStream& in, int32_t& remaining) {
    uint16_t version = 0;
    if (!in.ReadU16(version) || version != 2) return in;
    int32_t id = 0, width = 0;
    uint32_t color = 0, link = 0;
    POINT a{}, b{};
    in.ReadI32(id);
    in.ReadU32(color);
    in.ReadI32(width);
    in.ReadI32(a.x);
    in.ReadI32(a.y);
    in.ReadI32(b.x);
    in.ReadI32(b.y);
    if (!in.ReadU32(link)) return in;
    SetId(id);
    AddPoint(a, true);
    AddPoint(b, true);
    TakeLinkWord(link);
    const RECT& r = Rect();
    SetReferenceSize(ClampedSpan(r.left, r.right), ClampedSpan(r.top, r.bottom));
    SetScale(1.0f, 1.0f);
    CPenHolder::SetColor(color);
    CPenHolder::SetWidth(width);
    remaining -= 34;
    return in;
}

PHOutStream& CDrawLine::Write(PHOutStream& out) {
    POINT a = PointOr0(0), b = PointOr0(1);
    out.WriteU16(2);
    out.WriteI32(GetId());
    out.WriteU32(CPenHolder::GetColor());
    out.WriteI32(CPenHolder::GetWidth());
    out.WriteI32(a.x);
    out.WriteI32(a.y);
    out.WriteI32(b.x);
    out.WriteI32(b.y);
    out.WriteU32(MakeLinkWord());
    return out;
}

PHInStream& CDrawLine::ReadBody16(PHInStream& in, bool withCount) {
    uint16_t width = 0, count = 0;
    uint32_t color = 0;
    int16_t c[4] = {};
    in.ReadU16(width);
    in.ReadU32(color);
    if (withCount) in.ReadU16(count);
    for (int16_t& v : c) in.ReadI16(v);
    if (in.Fail()) return in;
    AddPoint(POINT{c[0], c[1]}, true);
    AddPoint(POINT{c[2], c[3]}, true);
    CPenHolder::SetWidth(width);
    CPenHolder::SetColor(color);
    return in;
}

PHOutStream& CDrawLine::WriteBody16(PHOutStream& out, bool withCount) {
    POINT a = PointOr0(0), b = PointOr0(1);
    out.WriteU16(uint16_t(CPenHolder::GetWidth()));
    out.WriteU32(CPenHolder::GetColor());
    if (withCount) out.WriteU16(2);
    out.WriteI16(int16_t(a.x));
    out.WriteI16(int16_t(a.y));
    out.WriteI16(int16_t(b.x));
    out.WriteI16(int16_t(b.y));
    return out;
}

PHInStream& CDrawLine::Read16(PHInStream& in, int32_t& remaining) {
    ReadBody16(in, true);
    if (!in.Fail()) remaining -= GetStreamSize16();
    return in;
}

PHOutStream& CDrawLine::Write16(PHOutStream& out) { return WriteBody16(out, true); }
