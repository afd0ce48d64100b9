/*
 * Draws, measures and streams a chain of vertices. Drawing and length both go through
 * GetScaledVertices, while the writers store the raw points; the 32-bit record adds the scale
 * factors beside them. ReadPolyBody and WritePolyBody are the shared core that a derived shape
 * surrounds with its own fields. Both readers lower remaining only once a record has been taken in
 * whole.
 */
#include "kivra/overlay/CDrawPoly.h"

#include <algorithm>
#include <cmath>

#include "kivra/pixels/GeometryHelpers.h"
#include "kivra/overlay/CVecPoints.h"
#include "kivra/overlay/PHStreamRegistry.h"

namespace {
const PHStreamRegistration kPolylineRecord(plkToolPolyline, &CDrawPoly::Create);
constexpr int32_t kMaxVertices16 = 0xFFFF;
}  // namespace

CDrawObj* CDrawPoly::Create() { return new CDrawPoly(); }

CDrawPoly::CDrawPoly() {
    SetClosed(false);
    SetBeingCreated(false);
}

CDrawPoly::CDrawPoly(const RECT& r) : CPositionHolder(r) { SetClosed(false); }

std::vector<POINT> CDrawPoly::GetScaledVertices() const {
    CVecPoints v(Points());
    v.Scale(GetScaleX(), GetScaleY());
    return v.Points();
}

void CDrawPoly::Draw(HDC dc) {
    PrepareDC(dc);
    std::vector<POINT> v = GetScaledVertices();
    if (!v.empty()) {
        // A closed shape still being created is drawn as an open line, without its closing edge.
        if (IsClosed() && !IsBeingCreated()) Polygon(dc, v.data(), int(v.size()));
        else Polyline(dc, v.data(), int(v.size()));
    }
    RestoreDC(dc);
}

float CDrawPoly::GetLength() {
    std::vector<POINT> v = GetScaledVertices();
    if (v.size() < 2) return 0.0f;
    float cx = GetCalibScaleX(), cy = GetCalibScaleY();
    float sum = 0.0f;
    // Three vertices give two edges here; a closed shape then adds the one from the last vertex
    // back to the first.
    for (size_t i = 0; i + 1 < v.size(); ++i) sum += ScaledDistance(v[i], v[i + 1], cx, cy);
    if (IsClosed()) sum += ScaledDistance(v.back(), v.front(), cx, cy);
    return std::fabs(sum);
}

bool CDrawPoly::ReadPolyBody(PHInStream& in, int32_t remaining, int32_t extra) {
    int32_t id = 0, width = 0, n = 0;
    uint32_t color = 0, link = 0;
    float sx = 1.0f, sy = 1.0f;
    in.ReadI32(id);
    in.ReadU32(color);
    in.ReadI32(width);
    in.ReadF32(sx);
    in.ReadF32(sy);
    if (!in.ReadI32(n)) return false;
    sx = SaneScale(sx);
    sy = SaneScale(sy);
    // The count comes from the file: the vertices must lie inside the record.
    if (!RecordCountFits(n, 8, remaining - 24, 4 + extra)) {
        // The six fields read so far take 24 bytes and the link word 4. A plain record with two
        // vertices is 46 bytes, 44 after its version word; less 24 that leaves 20, just 2 * 8 + 4.
        in.SetFailBad();
        return false;
    }
    std::vector<POINT> pts(static_cast<size_t>(n));
    for (POINT& p : pts) {
        in.ReadI32(p.x);
        in.ReadI32(p.y);
    }
    // The object is untouched until the link word has arrived, so a record that ends early changes
    // nothing in it.
    if (!in.ReadU32(link)) return false;
    SetId(id);
    for (const POINT& p : pts) AddPoint(ClampPoint(p), false);
    RecalcBounds();
    TakeLinkWord(link);
    // The reference size must come from the unscaled bounds, before right and bottom are
    // stretched. With left 10, right 110 and sx 1.5 the reference width is 100 and right becomes
    // 160.
    RECT r = Rect();
    SetReferenceSize(ClampedSpan(r.left, r.right), ClampedSpan(r.top, r.bottom));
    r.right = TruncToLong(double(r.left) + double(float(r.right - r.left) * sx));
    r.bottom = TruncToLong(double(r.top) + double(float(r.bottom - r.top) * sy));
    SetRect(r);
    SetScale(sx, sy);
    CPenHolder::SetColor(color);
    SetWidth(ClampPenWidth(width));
    return true;
}

// Writes the version word 2 itself, whereas ReadPolyBody expects its caller to have read and
// checked it.
void CDrawPoly::WritePolyBody(PHOutStream& out) {
    out.WriteU16(2);
    out.WriteI32(GetId());
    out.WriteU32(CPenHolder::GetColor());
    out.WriteI32(GetWidth());
    out.WriteF32(GetScaleX());
    out.WriteF32(GetScaleY());
    out.WriteI32(GetPointCount());
    for (const POINT& p : Points()) {
        out.WriteI32(p.x);
        out.WriteI32(p.y);
    }
    out.WriteU32(MakeLinkWord());
}

PHInStream& CDrawPoly::Read(PHInStream& in, int32_t& remaining) {
    uint16_t version = 0;
    if (!in.ReadU16(version) || version != 2) return in;
    // GetStreamSize depends on the vertex count, so it is asked only after the body has filled the
    // points.
    if (ReadPolyBody(in, remaining - 2, 0)) remaining -= GetStreamSize();
    return in;
}

PHOutStream& CDrawPoly::Write(PHOutStream& out) {
    WritePolyBody(out);
    return out;
}

int32_t CDrawPoly::GetStreamSize16() { return 8 + 4 * std::min(GetPointCount(), kMaxVertices16); }

PHInStream& CDrawPoly::Read16(PHInStream& in, int32_t& remaining) {
    uint16_t width = 0, n = 0;
    uint32_t color = 0;
    in.ReadU16(width);
    in.ReadU32(color);
    if (!in.ReadU16(n)) return in;
    // Width, colour and count make up the 8 fixed bytes; each vertex adds two 16-bit coordinates.
    if (!RecordCountFits(n, 4, remaining - 8, 0)) {
        in.SetFailBad();
        return in;
    }
    std::vector<POINT> pts(n);
    for (POINT& p : pts) {
        int16_t x = 0, y = 0;
        in.ReadI16(x);
        in.ReadI16(y);
        p = POINT{x, y};
    }
    if (in.Fail()) return in;
    for (const POINT& p : pts) AddPoint(p, true);
    SetWidth(width);
    CPenHolder::SetColor(color);
    remaining -= 8 + 4 * int32_t(n);
    return in;
}

PHOutStream& CDrawPoly::Write16(PHOutStream& out) {
    // The same cap as in GetStreamSize16, or the announced size and the bytes written would
    // differ. Id, scale and link word do not travel in this form.
    int32_t n = std::min(GetPointCount(), kMaxVertices16);
    out.WriteU16(uint16_t(GetWidth()));
    out.WriteU32(CPenHolder::GetColor());
    out.WriteU16(uint16_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const POINT& p = Points()[size_t(i)];
        out.WriteI16(int16_t(p.x));
        out.WriteI16(int16_t(p.y));
    }
    return out;
}
