/*
 * Keeps a shape's stored points and derives from them the shown points and the rectangle,
 * stretching away from the smallest x and y. Ending creation records the rectangle's size as the
 * reference; from then on ChangeRect turns a new rectangle into scale factors and only shifts the
 * stored points. Bounds must therefore be current before creation ends, or later scales rest on a
 * wrong size.
 */
#include "kivra/overlay/CPolyPosHolder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CToolOwner.h"
#include "kivra/overlay/CVecPoints.h"
#include "kivra/overlay/PointRecords.h"
#include "platform/win32/wingdi.h"

void CPolyPosHolder::AddPoint(POINT p, bool recalculate) {
    points_.push_back(p);
    if (recalculate) RecalcBounds();
}

void CPolyPosHolder::RemoveLastPoint() {
    if (!points_.empty()) points_.pop_back();
}

std::vector<POINT> CPolyPosHolder::GetShownPoints() const {
    std::vector<POINT> out;
    if (points_.empty()) return out;
    // The smallest x and y stay fixed under scaling. With x values 10 and 30 and a scale of 1.5,
    // the shown values are 10 and 10 + 30 = 40.
    LONG minx = points_[0].x, miny = points_[0].y;
    for (const POINT& p : points_) minx = std::min(minx, p.x), miny = std::min(miny, p.y);
    out.reserve(points_.size());
    for (const POINT& p : points_)
        out.push_back(POINT{TruncToLong(double(minx) + NearestScaled(scaleX_ * float(int64_t(p.x) - minx))),
                            TruncToLong(double(miny) + NearestScaled(scaleY_ * float(int64_t(p.y) - miny)))});
    return out;
}

bool CPolyPosHolder::RecalcBounds() {
    // Without points the rectangle stays as it is.
    if (points_.empty()) return false;
    RECT box = point_record::PointBounds(points_);
    // Spans of shapes read from files may exceed 32 bits: scale in 64-bit, then clamp.
    box.right = TruncToLong(double(box.left) + NearestScaled(scaleX_ * float(int64_t(box.right) - box.left)));
    box.bottom = TruncToLong(double(box.top) + NearestScaled(scaleY_ * float(int64_t(box.bottom) - box.top)));
    // A negative scale puts right before left, so the box is put in order again.
    box = NormalizedRect(box);
    if (GetOwner()) {
        // Invalidated before and after the change, so both the old and the new area are redrawn.
        InvalidateThroughOwner();
        SetRect(box);
        InvalidateThroughOwner();
    } else {
        SetRect(box);
    }
    return true;
}

void CPolyPosHolder::PolyPosSetBeingCreated(bool on) {
    CObjStatusHolder::SetBeingCreated(on);
    if (!on) {
        const RECT& r = Rect();
        SetReferenceSize(ClampedSpan(r.left, r.right), ClampedSpan(r.top, r.bottom));
    }
}

void CPolyPosHolder::SetBeingCreated(bool on) { PolyPosSetBeingCreated(on); }

void CPolyPosHolder::MirrorX(POINT size) {
    // Mirrors about the middle of the given size: with a width of 100, x = 30 becomes 70.
    for (POINT& p : points_) p.x = size.x - p.x;
    RecalcBounds();
}

void CPolyPosHolder::MirrorY(POINT size) {
    for (POINT& p : points_) p.y = size.y - p.y;
    RecalcBounds();
}

void CPolyPosHolder::ChangeRect(const RECT& r) {
    RECT old = Rect();
    if (RectsEqual(r, old)) return;
    if (!IsBeingCreated()) SetMoving(true);
    if (IsProbe()) {
        auto* self = dynamic_cast<CDrawObj*>(this);
        if (self && GetOwner()) GetOwner()->FireObjectIsChanging(self->GetId());
    }
    InvalidateThroughOwner();
    // A zero reference size (creation ended flat) keeps the scale on that axis
    // rather than making it infinite.
    float sx = refWidth_ != 0 ? float(int64_t(r.right) - r.left) / float(refWidth_) : scaleX_;
    float sy = refHeight_ != 0 ? float(int64_t(r.bottom) - r.top) / float(refHeight_) : scaleY_;
    // The scale is taken from the reference size, not the previous rectangle, so rounding does not
    // build up over many resizes. A reference width of 50 and a new width of 100 give 2.
    SetScale(sx, sy);
    int64_t dx = int64_t(r.left) - old.left, dy = int64_t(r.top) - old.top;
    for (POINT& p : points_) p.x = TruncToLong(double(p.x + dx)), p.y = TruncToLong(double(p.y + dy));
    SetRect(r);
    InvalidateThroughOwner();
    RefreshOwnLabel();
}

namespace {

float Dist(POINT a, POINT b) {
    float dx = float(int64_t(a.x) - b.x), dy = float(int64_t(a.y) - b.y);
    return std::sqrt(dx * dx + dy * dy);
}

bool Overlap(const RECT& a, const RECT& b) {
    RECT out;
    return IntersectRect(&out, &a, &b) != FALSE;
}

}  // namespace

bool CPolyPosHolder::Intersects(const RECT& q) {
    RECT own = NormalizedRect(Rect());
    // This quick test must be wider than the margins below. It also gives a flat line's box an
    // area, since IntersectRect reports no overlap for an empty rectangle.
    InflateRect(&own, 10, 10);
    if (!Overlap(own, q)) return false;
    std::vector<POINT> pts = GetShownPoints();
    if (pts.empty()) return false;
    // Repeating the first point makes the loops below test the closing edge too.
    if (closed_) pts.push_back(pts.front());
    if (pts.size() == 1) {
        const POINT& p = pts[0];
        return q.left <= p.x && p.x < q.right && q.top <= p.y && p.y < q.bottom;
    }
    // A query of at most one pixel is a point test: it hits when the detour through the point is
    // under 10 pixels longer than the segment. For a segment from (0,0) to (100,0), (-4,0) gives 4
    // + 104 - 100 = 8 and hits, while (-6,0) gives 12 and misses.
    if (int64_t(q.right) - q.left <= 1 && int64_t(q.bottom) - q.top <= 1) {
        POINT p{q.left, q.top};
        for (size_t i = 0; i + 1 < pts.size(); ++i)
            if (Dist(pts[i], p) + Dist(pts[i + 1], p) - Dist(pts[i], pts[i + 1]) < 10.0f) return true;
        return false;
    }
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        RECT seg = NormalizedRect(RECT{pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y});
        InflateRect(&seg, 3, 3);
        if (Overlap(seg, q)) return true;
    }
    return false;
}

// Moves the points only; the rectangle is not touched here.
void CPolyPosHolder::Offset(int dx, int dy) {
    for (POINT& p : points_) p.x = TruncToLong(double(p.x) + dx), p.y = TruncToLong(double(p.y) + dy);
}

// Writes the stored points, without the scale factors.
void CPolyPosHolder::WriteCoords(PHOutStream& out) const {
    for (const POINT& p : points_) {
        out.WriteI32(p.x);
        out.WriteI32(p.y);
    }
}
