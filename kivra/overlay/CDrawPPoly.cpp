/*
 * Keeps several open polylines as offsets from centre_ and works out their drawn points afresh on
 * each use. Transform scales a stored vertex, rotates it and adds the centre; Draw gets its points
 * from there through GetDrawnPolygons, and RecalcBounds its rectangle. AddVertex takes absolute
 * points and keeps centre_, relBounds_ and the stored offsets in step. The setters for user scale,
 * rotation and calibration store their value first and then call RecalcBounds, because the
 * rectangle depends on all three. Read rebuilds an object through the same AddVertex and setters,
 * so their order there matters.
 */
#include "kivra/overlay/CDrawPPoly.h"

#include <algorithm>
#include <cmath>

#include "kivra/overlay/CToolOwner.h"
#include "kivra/overlay/CVecPoints.h"
#include "kivra/overlay/PHStreamRegistry.h"

namespace {
const PHStreamRegistration kPolyPolygonRecord(plkToolPolyPolygon, &CDrawPPoly::Create);

float Dist(POINT a, POINT b) {
    float dx = float(a.x) - float(b.x), dy = float(a.y) - float(b.y);
    return std::sqrt(dx * dx + dy * dy);
}

using polypoly::Grow;

}  // namespace

// Hit test on points as drawn, after rotation and scaling. A polygon of one vertex is tested
// directly against q; longer ones go segment by segment, once q is found to touch the object's
// rectangle widened by 10.
bool PolyPolygonIntersects(const polypoly::Polygons& drawn, const RECT& objectRect, const RECT& q) {
    RECT own = NormalizedRect(objectRect), nq = NormalizedRect(q), out;
    InflateRect(&own, 10, 10);
    bool point = q.right - q.left <= 1 && q.bottom - q.top <= 1;
    POINT p{q.left, q.top};
    for (const auto& poly : drawn) {
        if (poly.empty()) continue;
        if (poly.size() == 1) {
            const POINT& v = poly[0];
            if (q.left <= v.x && v.x < q.right && q.top <= v.y && v.y < q.bottom) return true;
            continue;
        }
        if (!IntersectRect(&out, &own, &nq)) return false;
        for (size_t i = 0; i + 1 < poly.size(); ++i) {
            const POINT &a = poly[i], &b = poly[i + 1];
            if (point) {
                // The detour from a to b by way of p, less the direct length, must stay under 10,
                // which gives an ellipse around the segment. With a at (0, 0) and b at (100, 0), p
                // at (50, 20) makes about 107.7 - 100 = 7.7 and hits, while (50, 25) makes about
                // 11.8 and misses.
                if (Dist(a, p) + Dist(p, b) - Dist(a, b) < 10.0f) return true;
            } else {
                RECT e = NormalizedRect(RECT{a.x, a.y, b.x, b.y});
                // A horizontal or vertical segment has a box without area, which IntersectRect
                // treats as empty; the margin gives it some. The test uses the segment's box, so a
                // diagonal is also hit beside the line.
                InflateRect(&e, 3, 3);
                if (IntersectRect(&out, &e, &nq)) return true;
            }
        }
    }
    return false;
}

CDrawObj* CDrawPPoly::Create() { return new CDrawPPoly(); }

CDrawPPoly::CDrawPPoly() = default;
CDrawPPoly::CDrawPPoly(const RECT& r) { (void)r; }

// Two polygons with 3 and 2 vertices take 58 + 8 + 40 = 106 bytes.
int32_t CDrawPPoly::GetStreamSize() { return 58 + 4 * int32_t(polygons_.size()) + 8 * GetPointCount(); }

POINT CDrawPPoly::GetVertex(int32_t vertex, int32_t polygon) const {
    return polypoly::GetVertex(polygons_, vertex, polygon);
}

void CDrawPPoly::SetVertex(int32_t vertex, POINT p, int32_t polygon) {
    polypoly::SetVertex(polygons_, vertex, p, polygon);
}

// Turns stored units into pixels. With relative bounds 200 wide, a physical width of 50, a
// calibration of 0.25 and the other factors 1, the result is 50 / 200 / 0.25 = 1. A calibration
// that is not positive counts as 1, which avoids dividing by zero.
float CDrawPPoly::GetDrawScaleX() const {
    float w = float(relBounds_.right - relBounds_.left);
    float cx = GetCalibScaleX();
    // A drawing on one vertical line has no width to scale by.
    float phys = w != 0.0f ? physW_ / w : 1.0f;
    return userX_ * GetScaleX() * phys / (cx > 0.0f ? cx : 1.0f);
}

float CDrawPPoly::GetDrawScaleY() const {
    float h = float(relBounds_.bottom - relBounds_.top);
    float cy = GetCalibScaleY();
    float phys = h != 0.0f ? physH_ / h : 1.0f;
    return userY_ * GetScaleY() * phys / (cy > 0.0f ? cy : 1.0f);
}

// Scales along the drawing's own axes first and rotates afterwards, so unequal factors stretch the
// shape without shearing it. At 90 degrees and a scale of 2 the vertex (10, 0) lands at (0, 20)
// from the centre.
POINT CDrawPPoly::Transform(POINT v) const {
    float theta = rotation_ * 0.017453292f;
    float c = std::cos(theta), s = std::sin(theta);
    float sx = GetDrawScaleX(), sy = GetDrawScaleY();
    float x = float(v.x), y = float(v.y);
    float X = x * c * sx - y * s * sy + 0.5f;
    float Y = sy * (c * y) + x * s * sx + 0.5f;
    return POINT{TruncToLong(X) + centre_.x, TruncToLong(Y) + centre_.y};
}

CDrawPPoly::Polygons CDrawPPoly::GetDrawnPolygons() const {
    Polygons out;
    out.reserve(polygons_.size());
    for (const auto& poly : polygons_) {
        std::vector<POINT> d;
        d.reserve(poly.size());
        for (const POINT& v : poly) d.push_back(Transform(v));
        out.push_back(std::move(d));
    }
    return out;
}

void CDrawPPoly::Draw(HDC dc) {
    PrepareDC(dc);
    polypoly::DrawPolylines(dc, GetDrawnPolygons());
    RestoreDC(dc);
}

bool CDrawPPoly::UpdateLabel() {
    bool r = CDrawObj::UpdateLabel();
    SetScaling(true);
    RecalcBounds();
    return r;
}

// p is absolute, while the lists hold offsets from centre_. The first vertex becomes the centre
// itself. Without recompute the rectangle, centre_ and relBounds_ stay behind, so a series of
// calls has to end with one that recomputes.
void CDrawPPoly::AddVertex(POINT p, bool recompute, int32_t polygon) {
    RECT start;
    GetRect(start);
    if (polygons_.empty()) {
        centre_ = p;
        start = RECT{p.x, p.y, p.x, p.y};
    }
    if (polygon >= 0 && size_t(polygon) >= polygons_.size()) polygons_.emplace_back();
    if (recompute) {
        RECT r = start;
        // A rectangle with area only needs to grow by p; a flat or empty one is rebuilt from the
        // stored vertices.
        if (r.left < r.right && r.top < r.bottom) {
            Grow(r, p);
        } else {
            bool any = polypoly::VertexBounds(polygons_, centre_, &r);
            // The vertex being added belongs to the bounds as well.
            if (polygon >= 0) {
                if (!any) r = RECT{p.x, p.y, p.x, p.y};
                else Grow(r, p);
            }
            SetRect(r);
        }
        if (!RectsEqual(r, start)) {
            SetRect(r);
            POINT nc{r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
            // Moving the centre must not move the drawing, so each stored offset takes up the
            // difference. If the centre goes from (10, 10) to (20, 15), the offset (0, 0) becomes
            // (-10, -5) and still means (10, 10).
            LONG dx = centre_.x - nc.x, dy = centre_.y - nc.y;
            for (auto& poly : polygons_)
                for (POINT& v : poly) v.x += dx, v.y += dy;
            centre_ = nc;
            relBounds_ = RECT{r.left - nc.x, r.top - nc.y, r.right - nc.x, r.bottom - nc.y};
        }
    }
    if (polygon >= 0) {
        // Just one polygon was appended above, so a larger index is cut back to the last list:
        // index 7 with two polygons ends up in the new third one.
        size_t i = std::min(size_t(polygon), polygons_.size() - 1);
        polygons_[i].push_back(POINT{p.x - centre_.x, p.y - centre_.y});
    }
}

void CDrawPPoly::SetPhysicalSize(float widthMm, float heightMm) {
    physW_ = widthMm;
    physH_ = heightMm;
    SetMoving(true);
}

void CDrawPPoly::SetUserScale(float x, float y) {
    userX_ = x;
    userY_ = y;
    RecalcBounds();
    SetScaling(true);
}

void CDrawPPoly::SetRotation(float degrees) {
    rotation_ = degrees;
    RecalcBounds();
    SetMoving(true);
}

void CDrawPPoly::SetCalibration(const CalibrationRecord* record) {
    CMeasureHolder::SetCalibration(record);
    RecalcBounds();
    SetScaling(true);
}

// The extremes of a rotated box lie at its corners, so transforming the four corners of relBounds_
// is enough. The result encloses the turned box and can be larger than the vertices alone would
// need.
bool CDrawPPoly::RecalcBounds() {
    const RECT& b = relBounds_;
    POINT c[4] = {Transform({b.left, b.top}), Transform({b.right, b.top}), Transform({b.left, b.bottom}),
                  Transform({b.right, b.bottom})};
    RECT r{c[0].x, c[0].y, c[0].x, c[0].y};
    for (const POINT& p : c) Grow(r, p);
    SetRect(r);
    return true;
}

// Only the centre follows the new rectangle; scale and rotation stay, so a rectangle of another
// size moves the drawing without resizing it. Invalidating before and after covers both the old
// and the new area.
void CDrawPPoly::ChangeRect(const RECT& r) {
    InvalidateThroughOwner();
    centre_ = POINT{r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
    SetRect(r);
    SetMoving(true);
    InvalidateThroughOwner();
}

// Vertices can be dragged only while the object is being created; later calls just request a
// repaint.
void CDrawPPoly::MoveHandle(int handle, int x, int y) {
    if (!IsBeingCreated()) {
        InvalidateThroughOwner();
        return;
    }
    MoveVertexHandle(handle, x, y);
}

PHInStream& CDrawPPoly::Read(PHInStream& in, int32_t& remaining) {
    RecordHead head;
    if (!ReadRecordHead(in, 3, head)) return in;
    float rot = 0, usx = 1, usy = 1, pw = 1, ph = 1;
    POINT c{};
    in.ReadI32(c.x);
    in.ReadI32(c.y);
    in.ReadF32(rot);
    in.ReadF32(usx);
    in.ReadF32(usy);
    in.ReadF32(pw);
    in.ReadF32(ph);
    usx = SaneScale(usx), usy = SaneScale(usy);
    // A NaN or infinite angle would spoil each coordinate that Transform computes, so it is read
    // as no rotation.
    rot = std::isfinite(rot) ? rot : 0.0f;
    pw = SaneScale(pw), ph = SaneScale(ph);
    bool recomputed = false;
    // Empty polygons keep their place (AddVertex past the end appends one).
    const int32_t count = ReadVertexBlock(
        in, remaining, 54, head.id, 0, [&](POINT v, int32_t i, bool last) { AddVertex(v, last, i); }, recomputed);
    if (count < 0) return in;
    while (polygons_.size() < size_t(count)) polygons_.emplace_back();
    if (!recomputed && !polygons_.empty()) AddVertex(POINT{0, 0}, true, -1);
    if (!ReadRecordLink(in)) return in;
    // AddVertex has derived a centre from the vertices alone; the recorded one replaces it and
    // carries the drawing to its place. This has to precede the setters below, whose RecalcBounds
    // builds the rectangle around centre_.
    centre_ = ClampPoint(c);
    SetRotation(rot);
    SetScale(head.scaleX, head.scaleY);
    SetUserScale(usx, usy);
    SetPhysicalSize(pw, ph);
    EndRecordRead(head, remaining);
    return in;
}

// The fields between head and tail must keep the order in which Read takes them.
PHOutStream& CDrawPPoly::Write(PHOutStream& out) {
    WriteRecordHead(out, 3);
    out.WriteI32(centre_.x);
    out.WriteI32(centre_.y);
    out.WriteF32(rotation_);
    out.WriteF32(userX_);
    out.WriteF32(userY_);
    out.WriteF32(physW_);
    out.WriteF32(physH_);
    WriteRecordTail(out);
    return out;
}
