// Shapes as sets of device pixels. A pixel belongs to a filled shape when its
// centre (x + 0.5, y + 0.5) lies inside (left and top edges in, right and
// bottom out), which gives GDI's rule that right and bottom are excluded.
#include <algorithm>
#include <cmath>
#include <functional>

#include <QPointF>
#include <QVector>

#include "platform/win32/gdi_objects.h"

namespace orvo::gdi {

namespace {

// Accumulates one row of spans at a time and merges equal neighbouring rows
// into bands, the form QRegion::setRects expects.
class RegionBuilder {
public:
    // Call with y ascending: bands are stored in call order, and QRegion::setRects needs them
    // sorted from top to bottom. Sorts the caller's spans in place. Spans that overlap or just
    // touch are joined, so [0,3] and [4,6] become [0,6].
    void row(int y, std::vector<std::pair<int, int>>& spans) {  // [x0, x1] inclusive
        std::sort(spans.begin(), spans.end());
        std::vector<std::pair<int, int>> merged;
        for (auto& s : spans) {
            if (s.first > s.second) continue;
            if (!merged.empty() && s.first <= merged.back().second + 1)
                merged.back().second = std::max(merged.back().second, s.second);
            else merged.push_back(s);
        }
        // The band grows only when y follows directly; after a skipped row, equal spans still
        // start a new band, or the gap would be filled.
        if (!merged.empty() && merged == last_ && lastY_ + lastH_ == y) {
            ++lastH_;
            return;
        }
        flush();
        last_ = std::move(merged);
        lastY_ = y;
        lastH_ = 1;
    }
    QRegion take() {
        // The last band is still pending, as no later row has pushed it out.
        flush();
        QRegion r;
        if (!rects_.isEmpty()) r.setRects(rects_.constData(), int(rects_.size()));
        return r;
    }

private:
    void flush() {
        for (auto& s : last_) rects_.push_back(QRect(s.first, lastY_, s.second - s.first + 1, lastH_));
        last_.clear();
        lastH_ = 0;
    }
    QVector<QRect> rects_;
    std::vector<std::pair<int, int>> last_;
    int lastY_ = 0, lastH_ = 0;
};

// One non-horizontal side with ya < yb; xa is x at ya and slope the change of x per row. dir is +1
// where the side was given running downwards, -1 upwards.
struct Edge {
    double ya, yb, xa, slope;
    int dir;
};

QRegion FillPolygonF(const std::vector<QPointF>& pts, const std::vector<int>& counts, int fillMode,
                     const QRect& limit) {
    std::vector<Edge> edges;
    double minY = 1e300, maxY = -1e300;
    size_t at = 0;
    for (int n : counts) {
        // A bad count ends the list, but the sides gathered from earlier polygons are still
        // filled.
        if (n < 2 || at + size_t(n) > pts.size()) break;
        for (int i = 0; i < n; ++i) {
            // The modulo joins the last point back to the first, so polygons needn't be closed by
            // the caller.
            QPointF a = pts[at + size_t(i)], b = pts[at + size_t((i + 1) % n)];
            // A horizontal side would divide by zero in the slope; the sides next to it already
            // bound the rows.
            if (a.y() == b.y()) continue;
            int dir = a.y() < b.y() ? 1 : -1;
            if (dir < 0) std::swap(a, b);
            edges.push_back({a.y(), b.y(), a.x(), (b.x() - a.x()) / (b.y() - a.y()), dir});
            minY = std::min(minY, a.y());
            maxY = std::max(maxY, b.y());
        }
        at += size_t(n);
    }
    RegionBuilder rb;
    if (edges.empty() || limit.isEmpty()) return rb.take();
    // First and last rows whose centres lie in [minY, maxY): 2 to 5 gives ceil(1.5) = 2 and
    // ceil(4.5) - 1 = 4.
    int y0 = std::max(int(std::ceil(minY - 0.5)), limit.top());
    int y1 = std::min(int(std::ceil(maxY - 0.5)) - 1, limit.bottom());
    std::vector<std::pair<double, int>> xs;
    std::vector<std::pair<int, int>> spans;
    for (int y = y0; y <= y1; ++y) {
        double yc = y + 0.5;
        xs.clear();
        // The half-open test counts a vertex shared by two sides running the same way once;
        // counting it twice would flip inside and outside for the rest of the row.
        for (const Edge& e : edges)
            if (yc >= e.ya && yc < e.yb) xs.push_back({e.xa + (yc - e.ya) * e.slope, e.dir});
        if (xs.size() < 2) continue;
        std::sort(xs.begin(), xs.end());
        spans.clear();
        int wind = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            // WINDING sums directions and fills while the sum isn't 0, so two overlapping squares
            // drawn the same way stay solid; otherwise parity leaves their overlap empty.
            wind += fillMode == WINDING ? xs[i].second : 1;
            bool inside = fillMode == WINDING ? wind != 0 : (wind & 1) != 0;
            if (!inside) continue;
            int a = int(std::ceil(xs[i].first - 0.5));
            int b = int(std::ceil(xs[i + 1].first - 0.5)) - 1;
            a = std::max(a, limit.left());
            b = std::min(b, limit.right());
            if (a <= b) spans.push_back({a, b});
        }
        if (!spans.empty()) rb.row(y, spans);
    }
    return rb.take();
}

}  // namespace

QRegion PolygonShape(const POINT* pts, const int* counts, int polys, int fillMode, const QRect& limit) {
    std::vector<QPointF> p;
    std::vector<int> c;
    size_t total = 0;
    for (int i = 0; i < polys; ++i) {
        // Checked before any point is read; pts must hold the sum of all counts.
        if (counts[i] < 0) return QRegion();
        total += size_t(counts[i]);
        c.push_back(counts[i]);
    }
    p.reserve(total);
    for (size_t i = 0; i < total; ++i) p.emplace_back(pts[i].x, pts[i].y);
    return FillPolygonF(p, c, fillMode, limit);
}

QRegion EllipseShape(double l, double t, double r, double b, const QRect& limit) {
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    RegionBuilder rb;
    double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
    if (rx <= 0 || ry <= 0) return rb.take();
    int y0 = std::max(int(std::floor(t)), limit.top());
    int y1 = std::min(int(std::ceil(b)) - 1, limit.bottom());
    std::vector<std::pair<int, int>> spans;
    for (int y = y0; y <= y1; ++y) {
        double dy = (y + 0.5 - cy) / ry;
        // The row's centre is at or beyond the top or bottom of the ellipse; this also keeps the
        // square root's argument positive.
        if (std::abs(dy) >= 1) continue;
        // Half the chord at this row. For a 0 to 4 circle, row 0 has dy = -0.75 and hw of about
        // 1.32, so columns 1 to 2; row 1 gets 0 to 3.
        double hw = rx * std::sqrt(1 - dy * dy);
        int a = std::max(int(std::ceil(cx - hw - 0.5)), limit.left());
        int c = std::min(int(std::floor(cx + hw - 0.5)), limit.right());
        if (a > c) continue;
        spans.assign(1, {a, c});
        rb.row(y, spans);
    }
    return rb.take();
}

QRegion RoundRectShape(double l, double t, double r, double b, double cw, double ch, const QRect& limit) {
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    // cw and ch are the full size of the corner ellipse; each radius is capped at half the box so
    // that opposite corners can't overlap.
    double rx = std::min(std::abs(cw) / 2, (r - l) / 2), ry = std::min(std::abs(ch) / 2, (b - t) / 2);
    RegionBuilder rb;
    int y0 = std::max(int(std::floor(t)), limit.top());
    int y1 = std::min(int(std::ceil(b)) - 1, limit.bottom());
    std::vector<std::pair<int, int>> spans;
    for (int y = y0; y <= y1; ++y) {
        double yc = y + 0.5, inset = 0;
        if (ry > 0 && rx > 0) {
            // dy is 0 between the corners and nears 1 towards the top or bottom edge, so the inset
            // goes from 0 to rx. With t = 0 and both radii 4, row 0 has dy = 0.875 and an inset of
            // about 2.06.
            double dy = 0;
            if (yc < t + ry) dy = (t + ry - yc) / ry;
            else if (yc > b - ry) dy = (yc - (b - ry)) / ry;
            // The row's centre is outside the box, where the square root would get a negative
            // argument.
            if (dy > 1) continue;
            inset = rx - rx * std::sqrt(1 - dy * dy);
        }
        int a = std::max(int(std::ceil(l + inset - 0.5)), limit.left());
        int c = std::min(int(std::floor(r - inset - 0.5)), limit.right());
        if (a > c) continue;
        spans.assign(1, {a, c});
        rb.row(y, spans);
    }
    return rb.take();
}

QRegion RectShape(LONG l, LONG t, LONG r, LONG b) {
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    if (l == r || t == b) return QRegion();
    // QRect's two-point form includes both corners, hence the - 1: 2 to 5 covers pixels 2 to 4.
    return QRegion(QRect(QPoint(l, t), QPoint(r - 1, b - 1)));
}

// A pixel is inner when its left, right, upper and lower neighbours are all in the shape. A 3×3
// square loses just its centre; a shape one or two pixels thick is returned whole.
QRegion OutlineOf(const QRegion& shape) {
    QRegion inner =
        shape & shape.translated(1, 0) & shape.translated(-1, 0) & shape.translated(0, 1) & shape.translated(0, -1);
    return shape - inner;
}

namespace {

QRegion WideSegmentShape(double x0, double y0, double x1, double y1, double width, bool flatCaps, const QRect& limit) {
    // Work in pixel-centre space: device point (x, y) is the centre of pixel (x, y).
    x0 += 0.5;
    y0 += 0.5;
    x1 += 0.5;
    y1 += 0.5;
    double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy), h = width / 2;
    QRegion r;
    // A segment of no length has no direction to offset from: round caps still give a dot, flat
    // caps give an empty region.
    if (len > 0) {
        // (nx, ny) is perpendicular to the segment and h long, so the four corners lie half a
        // width to either side. From (0,0) to (10,0) with width 4, the body covers columns 0 to 9
        // and rows -2 to 1, as far as limit allows.
        double nx = -dy / len * h, ny = dx / len * h;
        std::vector<QPointF> p{{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}};
        r = FillPolygonF(p, {4}, WINDING, limit);
    }
    if (!flatCaps) {
        r |= EllipseShape(x0 - h, y0 - h, x0 + h, y0 + h, limit);
        r |= EllipseShape(x1 - h, y1 - h, x1 + h, y1 + h, limit);
    }
    return r;
}

}  // namespace

// A scale bar or a frame strokes the same wide segments at every paint: the
// last few shapes are kept, keyed by everything the shape depends on.
QRegion WideSegment(double x0, double y0, double x1, double y1, double width, bool flatCaps, const QRect& limit) {
    struct Key {
        double x0, y0, x1, y1, width;
        bool flatCaps;
        QRect limit;
        bool operator==(const Key&) const = default;
    };
    // One cache per thread, so no lock is needed.
    thread_local Recent<Key, QRegion, 64> kept;
    Key key{x0, y0, x1, y1, width, flatCaps, limit};
    // flatCaps and limit are left out of the hash; find compares the whole key as well, so equal
    // hashes can't return the wrong shape.
    const size_t hash = std::hash<double>()(x0) ^ std::hash<double>()(y0) * 3 ^ std::hash<double>()(x1) * 5 ^
                        std::hash<double>()(y1) * 7 ^ std::hash<double>()(width) * 11;
    // Returned by value: the slot behind the pointer may be reused by a later put.
    if (const QRegion* shape = kept.find(hash, key)) return *shape;
    return kept.put(hash, std::move(key), WideSegmentShape(x0, y0, x1, y1, width, flatCaps, limit));
}

}  // namespace orvo::gdi
