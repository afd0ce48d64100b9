/*
 * Keeps several polylines in absolute, unscaled coordinates and applies the scale factors when
 * drawing, about the top-left corner of the object's rectangle. rawBounds_ holds the unscaled
 * bounds of the vertices, and RecalcBounds derives the object's rectangle from it and the scale.
 * ChangeRect goes the other way: it derives the scale from a new rectangle and shifts the vertices
 * and rawBounds_ by the movement of the corner. That corner must stay common to both rectangles,
 * or the drawing would drift away from its frame.
 */
#include "kivra/overlay/CDrawPPolyScaled.h"

#include <algorithm>
#include <cmath>

#include "kivra/overlay/CToolOwner.h"
#include "kivra/overlay/CVecPoints.h"
#include "kivra/overlay/PHStreamRegistry.h"

namespace {
const PHStreamRegistration kPolyPolyScaledRecord(plkToolPolyPolyScaled, &CDrawPPolyScaled::Create);

using polypoly::Grow;
}  // namespace

CDrawObj* CDrawPPolyScaled::Create() { return new CDrawPPolyScaled(); }

CDrawPPolyScaled::CDrawPPolyScaled() = default;
CDrawPPolyScaled::CDrawPPolyScaled(const RECT& r) { (void)r; }

int32_t CDrawPPolyScaled::GetStreamSize() { return 38 + 4 * int32_t(polygons_.size()) + 8 * GetPointCount(); }

POINT CDrawPPolyScaled::GetVertex(int32_t vertex, int32_t polygon) const {
    return polypoly::GetVertex(polygons_, vertex, polygon);
}

void CDrawPPolyScaled::SetVertex(int32_t vertex, POINT p, int32_t polygon) {
    polypoly::SetVertex(polygons_, vertex, p, polygon);
}

// Index 2 on an empty object makes polygons 0 and 1 as empty lists, so positions stay as given.
// Without recompute the vertex is stored but the bounds are not updated; the last call of a series
// has to ask for it.
void CDrawPPolyScaled::AddVertex(POINT p, bool recompute, int32_t polygon) {
    if (polygon < 0) return;
    RECT r;
    GetRect(r);
    if (polygons_.empty()) r = RECT{p.x, p.y, p.x, p.y};
    RECT start = r;
    while (polygons_.size() <= size_t(polygon)) polygons_.emplace_back();
    polygons_[size_t(polygon)].push_back(p);
    if (!recompute) return;
    if (r.left < r.right && r.top < r.bottom) Grow(r, p);
    else polypoly::VertexBounds(polygons_, POINT{0, 0}, &r);
    // The first vertex yields the same point rectangle it started from, so comparison alone would
    // skip it; rectSet_ makes sure it is still recorded.
    if (!RectsEqual(r, start) || !rectSet_) {
        SetRect(r);
        rawBounds_ = r;
    }
}

// The distance from the top-left corner is scaled, and the corner itself stays fixed. With left at
// 100 and a factor of 1.5, x = 140 becomes 40 * 1.5 + 100 = 160.
CDrawPPolyScaled::Polygons CDrawPPolyScaled::GetDrawnPolygons() const {
    const RECT& r = Rect();
    float sx = GetScaleX(), sy = GetScaleY();
    Polygons out;
    out.reserve(polygons_.size());
    for (const auto& poly : polygons_) {
        std::vector<POINT> d;
        d.reserve(poly.size());
        for (const POINT& v : poly)
            d.push_back(POINT{TruncToLong(double(float(v.x - r.left) * sx) + 0.5) + r.left,
                              TruncToLong(double(float(v.y - r.top) * sy) + 0.5) + r.top});
        out.push_back(std::move(d));
    }
    return out;
}

void CDrawPPolyScaled::Draw(HDC dc) {
    PrepareDC(dc);
    polypoly::DrawPolylines(dc, GetDrawnPolygons());
    RestoreDC(dc);
}

void CDrawPPolyScaled::SetUserScale(float x, float y) {
    userX_ = x;
    userY_ = y;
    RecalcBounds();
    SetScaling(true);
}

// Starts from the unscaled bounds, so repeated calls do not apply the scale twice. Raw bounds of
// (100, 50, 300, 150) with factors 2 and 0.5 give (100, 50, 500, 100).
bool CDrawPPolyScaled::RecalcBounds() {
    const RECT& b = rawBounds_;
    float sx = GetScaleX(), sy = GetScaleY();
    auto map = [&](LONG c, LONG m, float s) { return m + TruncToLong(double(float(c - m) * s) + 0.5); };
    POINT c[4] = {{map(b.left, b.left, sx), map(b.top, b.top, sy)},
                  {map(b.right, b.left, sx), map(b.top, b.top, sy)},
                  {map(b.left, b.left, sx), map(b.bottom, b.top, sy)},
                  {map(b.right, b.left, sx), map(b.bottom, b.top, sy)}};
    RECT r{c[0].x, c[0].y, c[0].x, c[0].y};
    for (const POINT& p : c) Grow(r, p);
    SetRect(r);
    return true;
}

void CDrawPPolyScaled::ChangeRect(const RECT& r) {
    RECT old = Rect();
    if (RectsEqual(r, old)) return;
    if (!IsBeingCreated()) SetMoving(true);
    InvalidateThroughOwner();
    int rw = GetReferenceWidth(), rh = GetReferenceHeight();
    // A flat reference (creation ended on a line) keeps the scale on that axis.
    float sx = rw != 0 ? float(r.right - r.left) / float(rw) : GetScaleX();
    float sy = rh != 0 ? float(r.bottom - r.top) / float(rh) : GetScaleY();
    // Drawing scales about the rectangle's corner, so the vertices must travel with it; a change
    // of size alone leaves them untouched.
    LONG dx = r.left - old.left, dy = r.top - old.top;
    for (auto& poly : polygons_)
        for (POINT& v : poly) v.x += dx, v.y += dy;
    // The raw bounds move with the vertices they bound.
    OffsetRect(&rawBounds_, dx, dy);
    SetScale(sx, sy);
    SetRect(r);
    InvalidateThroughOwner();
    if (GetLabel()) GetLabel()->RefreshLabelText(1);
}

void CDrawPPolyScaled::MoveHandle(int handle, int x, int y) {
    // Single vertices can be moved only during creation; afterwards the general handle code takes
    // over.
    if (!IsBeingCreated()) {
        CHandleHolder::MoveHandle(handle, x, y);
        return;
    }
    MoveVertexHandle(handle, x, y);
}

PHInStream& CDrawPPolyScaled::Read(PHInStream& in, int32_t& remaining) {
    RecordHead head;
    if (!ReadRecordHead(in, 1, head)) return in;
    float usx = 1, usy = 1;
    in.ReadF32(usx);
    in.ReadF32(usy);
    usx = SaneScale(usx), usy = SaneScale(usy);
    bool recomputed = false;
    const int32_t count = ReadVertexBlock(
        in, remaining, 34, head.id, 1, [&](POINT v, int32_t i, bool last) { AddVertex(v, last, i); }, recomputed);
    if (count < 0) return in;
    // Covers a vertex block that ended without a recomputing AddVertex. An object without vertices
    // keeps the rectangle it had.
    if (!recomputed && GetPointCount() > 0) {
        RECT r{};
        polypoly::VertexBounds(polygons_, POINT{0, 0}, &r);
        SetRect(r);
        rawBounds_ = r;
    }
    if (!ReadRecordLink(in)) return in;
    // The scale must be set first, since SetUserScale runs RecalcBounds, which applies it to the
    // raw bounds gathered above.
    SetScale(head.scaleX, head.scaleY);
    SetUserScale(usx, usy);
    EndRecordRead(head, remaining);
    return in;
}

// rawBounds_ is not written; Read gathers it again from the vertices.
PHOutStream& CDrawPPolyScaled::Write(PHOutStream& out) {
    WriteRecordHead(out, 1);
    out.WriteF32(userX_);
    out.WriteF32(userY_);
    WriteRecordTail(out);
    return out;
}
