// Lines, shapes and pixels. One-pixel pens go through our own Bresenham so
// lines match GDI's (last pixel left out); wider strokes and fills are pixel
// sets built in gdi_raster.cpp and written with the DC's ROP2.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/win32/gdi_emf_internal.h"
#include "platform/win32/gdi_objects.h"
#include "platform/win32/winuser.h"

namespace orvo::gdi {

// Null when the selected handle no longer names a pen. PenIsNull counts that as a null pen, so
// code that has passed that test may use the pointer.
const Pen* CurrentPen(const DC& dc) { return Pens().get(dc.s.pen); }

// Only a width of 0 on a pen that is not geometric is one pixel at any scale. A width of 1 is
// scaled like the others, so at a scale of 3 it becomes 3.
int PenDeviceWidth(const DC& dc, const Pen& pen) {
    if (pen.width <= 1 && (pen.style & PS_TYPE_MASK) != PS_GEOMETRIC) {
        if (pen.width == 0) return 1;
    }
    // A pen wider than any surface covers it as well as a wider one would, and
    // keeps the strokes' int arithmetic (2 x width, clip box grown by it) in range.
    constexpr double kMaxDeviceWidth = 1 << 20;
    const double w = std::round(pen.width * DeviceScaleX(dc));
    // Written as a negation so that a NaN width also ends up as 1.
    if (!(w >= 1)) return 1;
    return int(std::min(w, kMaxDeviceWidth));
}

namespace {

COLORREF PenColor(const DC& dc, const Pen& pen) {
    return dc.s.pen == GetStockObject(DC_PEN) ? dc.s.dcPenColor : pen.color;
}

// Cosmetic styles, in pixels on / off.
const std::vector<int>& StylePattern(DWORD style) {
    // The numbers alternate between on and off, starting with on: a dash is 18 pixels drawn and 6
    // left, a period of 24. The empty solid pattern gives a period of 0, which StrokeDevice takes
    // as always on.
    static const std::vector<int> solid, dash{18, 6}, dot{3, 3}, dashdot{9, 6, 3, 6}, dashdotdot{9, 3, 3, 3, 3, 3},
        alternate{1, 1};
    switch (style & PS_STYLE_MASK) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashdot;
    case PS_DASHDOTDOT: return dashdotdot;
    case PS_ALTERNATE: return alternate;
    default: return solid;
    }
}

bool PenIsNull(const DC& dc) {
    const Pen* p = CurrentPen(dc);
    return !p || (p->style & PS_STYLE_MASK) == PS_NULL;
}

// Huge coordinates are cut to a box around the clip so no loop runs long.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, const QRect& box) {
    // Keeps the part of the segment between the parameters t0 and t1 that lies in the box, and
    // returns false when nothing is left. The box is two pixels larger on each side, so the cut
    // ends fall outside the clip and are not seen.
    double l = box.left() - 2, t = box.top() - 2, r = box.right() + 2, b = box.bottom() + 2;
    double t0 = 0, t1 = 1, dx = x1 - x0, dy = y1 - y0;
    // Here p is the movement towards one edge and q the distance to it. Negative p enters and
    // raises t0, positive p leaves and lowers t1, zero runs parallel and only needs to be inside.
    // Going from x 0 to 100 with an edge at 50, p is 100 and q is 50, so t1 becomes 0.5.
    auto edge = [&](double p, double q) {
        if (p == 0) return q >= 0;
        double u = q / p;
        if (p < 0) {
            if (u > t1) return false;
            t0 = std::max(t0, u);
        } else {
            if (u < t0) return false;
            t1 = std::min(t1, u);
        }
        return true;
    };
    if (!edge(-dx, x0 - l) || !edge(dx, r - x0) || !edge(-dy, y0 - t) || !edge(dy, b - y0)) return false;
    // All four values are worked out before any is stored, as each needs the original start point.
    double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy, nx1 = x0 + t1 * dx, ny1 = y0 + t1 * dy;
    x0 = nx0;
    y0 = ny0;
    x1 = nx1;
    y1 = ny1;
    return true;
}

// Strokes points already in device pixels. Pens one pixel wide are walked step by step with their
// style and background; wider ones are built as one region and filled. A closed path gets one more
// segment from the last point to the first.
void StrokeDevice(DC& dc, Canvas& cv, const std::vector<POINT>& dp, bool closed) {
    const Pen* pen = CurrentPen(dc);
    if (!pen || (pen->style & PS_STYLE_MASK) == PS_NULL || dp.empty()) return;
    cv.setRop2(dc.s.rop2);
    Paint fg = cv.penPaint(PenColor(dc, *pen));
    int w = PenDeviceWidth(dc, *pen);
    // The test for an empty path above keeps size() - 1 from wrapping round.
    size_t segs = closed ? dp.size() : dp.size() - 1;
    const QRect box = cv.clipBounds();
    if (w <= 1) {
        const auto& pat = StylePattern(pen->style);
        uint32_t bg = cv.surface().fromColor(dc.s.bkColor);
        bool opaque = dc.s.bkMode == OPAQUE;
        int period = 0;
        for (int v : pat) period += v;
        // On or off at each place of the style's period.
        std::vector<uint8_t> onAt;
        // Spreads the pattern into one entry per pixel: dots of 3 and 3 become 1 1 1 0 0 0, so a
        // lookup by phase replaces a search.
        for (size_t j = 0; j < pat.size(); ++j) onAt.insert(onAt.end(), size_t(pat[j]), j % 2 == 0);
        // Runs on across segments, so a dash continues round a corner and does not start again
        // there.
        long pos = 0;
        const QRect near = box.adjusted(-2, -2, 2, 2);
        // Copies onto 0xRRGGBB rows are stored straight into them.
        uint32_t fg32 = 0, bg32 = 0;
        // Both colours must qualify, because the loops below may store either one with the same
        // raw copy.
        const bool direct = cv.copies32(fg.fg, fg32) && cv.copies32(bg, bg32);
        Surface& sf = cv.surface();
        for (size_t i = 0; i < segs; ++i) {
            POINT a = dp[i], b = dp[(i + 1) % dp.size()];
            // The longer axis sets the number of steps, and each step is one pixel.
            long span = std::max(std::labs(long(b.x) - a.x), std::labs(long(b.y) - a.y));
            // Segments off the clip only move the style on; long ones are cut
            // to the clip, the style moved on by the part left out.
            QRect bb(QPoint(std::min(a.x, b.x), std::min(a.y, b.y)), QPoint(std::max(a.x, b.x), std::max(a.y, b.y)));
            if (!bb.intersects(near)) {
                pos += span;
                continue;
            }
            if (span > 4096) {
                double x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
                if (!ClipSegment(x0, y0, x1, y1, box)) {
                    pos += span;
                    continue;
                }
                POINT ca{LONG(std::lround(x0)), LONG(std::lround(y0))};
                pos += std::max(std::labs(long(ca.x) - a.x), std::labs(long(ca.y) - a.y));
                a = ca;
                b = {LONG(std::lround(x1)), LONG(std::lround(y1))};
            }
            // Per rectangle of the clip (they do not overlap: each pixel is set
            // once), only the steps whose place along the longer axis lies in
            // it are walked; the style counts every step all the same.
            const bool alongX = std::labs(long(b.x) - a.x) >= std::labs(long(b.y) - a.y);
            const long from = alongX ? a.x : a.y, to = alongX ? b.x : b.y;
            const long steps = std::max(std::labs(long(b.x) - a.x), std::labs(long(b.y) - a.y));
            const long start = pos;
            pos += steps;
            for (const QRect& rc : cv.clipRects()) {
                const long lo = alongX ? rc.left() : rc.top(), hi = alongX ? rc.right() : rc.bottom();
                // The steps that fall inside this rectangle. From 10 to 100 with a rectangle
                // spanning 30 to 49, first is 20 and last is 39; from 100 to 10 they are 51 and
                // 70. The limit of steps - 1 leaves out the segment's end pixel, which the next
                // segment starts with.
                const long first = std::max(from <= to ? lo - from : from - hi, 0L);
                const long last = std::min(from <= to ? hi - from : from - lo, steps - 1);
                if (first > last) continue;
                // Finds the style's place without walking the skipped steps: start 10 and first 20
                // with a period of 24 give phase 6.
                long phase = period ? (start + first) % period : 0;
                const int left = rc.left(), right = rc.right(), top = rc.top(), bottom = rc.bottom();
                // Starts as an inverted box, so x0 <= x1 holds afterwards only if at least one
                // pixel was set.
                int x0 = right + 1, x1 = left - 1, y0 = bottom + 1, y1 = top - 1;  // what was set
                if (direct && (a.x == b.x || a.y == b.y)) {
                    // Along a row or a column the steps are the pixels themselves.
                    const bool row = a.y == b.y;
                    const int fixed = row ? a.y : a.x;
                    // The step range covers only the direction of travel, so the fixed row or
                    // column needs its own test against the rectangle.
                    if (row ? (fixed < top || fixed > bottom) : (fixed < left || fixed > right)) continue;
                    const int dir = (row ? b.x >= a.x : b.y >= a.y) ? 1 : -1;
                    const int origin = row ? a.x : a.y;
                    const int along0 = origin + int(first) * dir;
                    uint8_t* at =
                        sf.base + ptrdiff_t(row ? fixed : along0) * sf.rowStep + 4 * ptrdiff_t(row ? along0 : fixed);
                    // In bytes: four for a pixel along a row, a whole row along a column, and
                    // negative when the line runs left or up.
                    const ptrdiff_t step = row ? 4 * dir : sf.rowStep * dir;
                    for (long i = first; i <= last; ++i, at += step) {
                        const bool on = !period || onAt[size_t(phase)];
                        if (period && ++phase == period) phase = 0;
                        if (on) std::memcpy(at, &fg32, 4);
                        else if (opaque) std::memcpy(at, &bg32, 4);
                    }
                    // The copies above go past the canvas, so it is told the box afterwards. The
                    // box spans the whole run, including gaps a transparent background left
                    // unpainted.
                    const int near = origin + int(first) * dir, far = origin + int(last) * dir;
                    const int lo = std::min(near, far), hi = std::max(near, far);
                    if (row) cv.touch(QRect(QPoint(lo, fixed), QPoint(hi, fixed)));
                    else cv.touch(QRect(QPoint(fixed, lo), QPoint(fixed, hi)));
                    continue;
                }
                // The phase moves on before the test that rejects pixels beside the rectangle;
                // otherwise the pattern would slip wherever a slanted line leaves the clip.
                LinePixelSteps(a.x, a.y, b.x, b.y, int(first), int(last + 1), [&](int x, int y, int) {
                    const bool on = !period || onAt[size_t(phase)];
                    if (period && ++phase == period) phase = 0;
                    if (x < left || x > right || y < top || y > bottom || !(on || opaque)) return;
                    if (direct)
                        std::memcpy(sf.base + ptrdiff_t(y) * sf.rowStep + 4 * ptrdiff_t(x), on ? &fg32 : &bg32, 4);
                    else cv.setInClip(x, y, on ? fg.fg : bg);
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                });
                if (x0 <= x1) cv.touch(QRect(QPoint(x0, y0), QPoint(x1, y1)));
            }
        }
        return;
    }
    // Flat ends are honoured only for geometric pens; other wide pens do not get them.
    bool flat = (pen->style & PS_TYPE_MASK) == PS_GEOMETRIC && (pen->style & PS_ENDCAP_MASK) == PS_ENDCAP_FLAT;
    // The segments are joined into one region and filled once. Filled one by one, the pixels they
    // share at the corners would be combined twice, which an XOR mode would turn back to the
    // background.
    QRegion shape;
    for (size_t i = 0; i < segs; ++i) {
        double x0 = dp[i].x, y0 = dp[i].y, x1 = dp[(i + 1) % dp.size()].x, y1 = dp[(i + 1) % dp.size()].y;
        // Widened by the pen width, since a line whose centre runs outside the clip may still
        // reach into it with its edge.
        QRect grown = box.adjusted(-w, -w, w, w);
        if (!ClipSegment(x0, y0, x1, y1, grown)) continue;
        shape |= WideSegment(x0, y0, x1, y1, w, flat, box);
    }
    cv.fill(shape, fg);
}

std::vector<POINT> ToDevicePoints(const DC& dc, const POINT* pts, int n) {
    // A negative count gives an empty list.
    std::vector<POINT> dp(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i) dp[size_t(i)] = ToDevice(dc, pts[i].x, pts[i].y);
    return dp;
}

// Device box of a logical rectangle, normalised.
QRectF DeviceBox(const DC& dc, int l, int t, int r, int b) {
    // The corners need sorting because a mapping with y upwards turns top and bottom round. Right
    // and bottom stay one past the last pixel, which is why OutlinePath takes 1 off them.
    POINT a = ToDevice(dc, l, t), c = ToDevice(dc, r, b);
    return QRectF(QPointF(std::min(a.x, c.x), std::min(a.y, c.y)), QPointF(std::max(a.x, c.x), std::max(a.y, c.y)));
}

enum class ShapeKind { Rect, Ellipse, RoundRect };

// The corner sizes cw and ch matter only for RoundRect. The limit box bounds the work and the
// result, so it must cover all that the caller will show or outline.
QRegion MakeShape(ShapeKind k, const QRectF& r, double cw, double ch, const QRect& limit) {
    switch (k) {
    case ShapeKind::Ellipse: return EllipseShape(r.left(), r.top(), r.right(), r.bottom(), limit);
    case ShapeKind::RoundRect: return RoundRectShape(r.left(), r.top(), r.right(), r.bottom(), cw, ch, limit);
    default: return RectShape(LONG(r.left()), LONG(r.top()), LONG(r.right()), LONG(r.bottom())) & QRegion(limit);
    }
}

// The edge of a figure as a closed path through pixel positions, for styled
// one-pixel pens: corners of a rectangle, or points close enough together
// along an ellipse or rounded corner that the path has no gaps.
std::vector<POINT> OutlinePath(ShapeKind k, const QRectF& box, double cw, double ch) {
    // A box only one pixel wide or high has no curve to follow and is treated as a rectangle.
    double l = box.left(), t = box.top(), r = box.right() - 1, b = box.bottom() - 1;
    if (k == ShapeKind::Rect || r <= l || b <= t)
        return {{LONG(l), LONG(t)}, {LONG(r), LONG(t)}, {LONG(r), LONG(b)}, {LONG(l), LONG(b)}};
    double rx = (r - l) / 2, ry = (b - t) / 2;
    if (k == ShapeKind::RoundRect) {
        // cw is the full width of the corner's ellipse; half of it less 0.5 runs through pixel
        // centres, so 10 gives a radius of 4.5. It is held to half the box so that opposite
        // corners cannot overlap.
        rx = std::min(rx, std::max(0.0, cw / 2 - 0.5));
        ry = std::min(ry, std::max(0.0, ch / 2 - 0.5));
    }
    // Corner centres; for an ellipse all four coincide.
    double cx[4] = {r - rx, l + rx, l + rx, r - rx}, cy[4] = {t + ry, t + ry, b - ry, b - ry};
    // About one step for each pixel of the quarter arc: radii of 40 and 40 give 63 steps. The
    // upper limit keeps huge figures from making endless point lists.
    int steps = int(std::clamp(std::ceil((rx + ry) * M_PI / 4), 2.0, 4096.0));
    std::vector<POINT> pts;
    for (int q = 0; q < 4; ++q)
        for (int i = 0; i <= steps; ++i) {
            double a = (q + double(i) / steps) * M_PI / 2;  // counter-clockwise from east
            POINT p{LONG(std::lround(cx[q] + rx * std::cos(a))), LONG(std::lround(cy[q] - ry * std::sin(a)))};
            // Neighbouring steps often round to the same pixel, which is kept once.
            if (pts.empty() || p.x != pts.back().x || p.y != pts.back().y) pts.push_back(p);
        }
    // The closing stroke returns to the first point by itself, so a repeated last point is
    // dropped.
    if (pts.size() > 1 && pts.front().x == pts.back().x && pts.front().y == pts.back().y) pts.pop_back();
    return pts;
}

// Closed figures: the interior with the brush, then the pen's band, both
// with the DC's ROP2. A one-pixel pen takes the figure's boundary pixels.
BOOL DrawClosed(DC& dc, ShapeKind k, const QRectF& box, double cw, double ch, const QRegion* clipTo = nullptr) {
    Canvas cv(dc);
    // A DC without a usable surface counts as success, with nothing drawn.
    if (!cv.ok()) return TRUE;
    cv.setRop2(dc.s.rop2);
    const QRect limit = cv.clipBounds();
    Paint brush = cv.brushPaint(dc.s.brush);
    const Pen* pen = CurrentPen(dc);
    auto clipped = [&](QRegion r) { return clipTo ? (r & *clipTo) : r; };
    // Comes before any use of pen, as it also catches a pen that is null.
    if (PenIsNull(dc)) {
        QRectF b = box;
        // GDI fills one pixel less to the right and bottom without a pen.
        if (k == ShapeKind::Rect) b.adjust(0, 0, -1, -1);
        cv.fill(clipped(MakeShape(k, b, cw, ch, limit)), brush);
        return TRUE;
    }
    int w = PenDeviceWidth(dc, *pen);
    // An inside-frame pen keeps its whole band within the box; other wide pens are centred on the
    // edge, and the box grows for them.
    bool inside = (pen->style & PS_STYLE_MASK) == PS_INSIDEFRAME;
    QRectF outer = box;
    if (w > 1 && !inside) {
        // Integer division puts the odd pixel of an even width on the right and bottom: width 4
        // grows the box by 1 and 2, width 5 by 2 and 2.
        double lo = (w - 1) / 2;
        double hi = w - 1 - lo;
        outer = box.adjusted(-lo, -lo, hi, hi);
    }
    // The limit is one pixel larger than the clip so that OutlineOf does not take the cut at the
    // clip for an edge of the figure.
    QRegion outerShape = clipped(MakeShape(k, outer, cw, ch, limit.adjusted(-1, -1, 1, 1)));
    QRegion ring, interior;
    if (w <= 1) {
        ring = OutlineOf(outerShape);
        // Interior and ring share no pixel, so each is combined with the surface once whatever the
        // ROP2. The wide case below keeps to this too.
        interior = outerShape - ring;
    } else {
        // The inner figure lies one pen width in from each side, so the corner sizes lose twice
        // the width. If nothing remains inside, the ring is the whole figure.
        QRectF in = outer.adjusted(w, w, -w, -w);
        interior = in.width() > 0 && in.height() > 0
                       ? clipped(MakeShape(k, in, std::max(0.0, cw - 2 * w), std::max(0.0, ch - 2 * w), limit))
                       : QRegion();
        ring = outerShape - interior;
    }
    cv.fill(interior, brush);
    const auto style = pen->style & PS_STYLE_MASK;
    // Only one-pixel pens follow their pattern here. Wide pens, and figures cut by clipTo such as
    // pies and chords, get a solid edge.
    if (w <= 1 && style >= PS_DASH && style <= PS_DASHDOTDOT && !clipTo) {
        // Styled outlines follow the pattern along the edge.
        StrokeDevice(dc, cv, OutlinePath(k, outer, cw, ch), true);
        return TRUE;
    }
    cv.fill(ring, cv.penPaint(PenColor(dc, *pen)));
    return TRUE;
}

// The wedge from the centre through (xs, ys) counter-clockwise to (xe, ye).
QRegion Wedge(const QRectF& box, QPointF s, QPointF e, bool chord, const QRect& limit) {
    QPointF c = box.center();
    // Device y grows downwards, so it is negated to make angles run counter-clockwise. If the end
    // is not beyond the start a full turn is added, and equal angles therefore give the whole
    // ellipse.
    double a0 = std::atan2(-(s.y() - c.y()), s.x() - c.x());
    double a1 = std::atan2(-(e.y() - c.y()), e.x() - c.x());
    if (a1 <= a0) a1 += 2 * M_PI;
    double rx = box.width() / 2, ry = box.height() / 2;
    // Far enough out that the straight pieces between the points stay clear of the ellipse; the
    // caller's intersection then does the cutting on the curve.
    double big = 2 * (rx + ry) + 4;
    std::vector<POINT> pts;
    auto add = [&](double a, bool onEllipse) {
        double px = onEllipse ? c.x() + rx * std::cos(a) : c.x() + big * std::cos(a);
        double py = onEllipse ? c.y() - ry * std::sin(a) : c.y() - big * std::sin(a);
        pts.push_back({LONG(std::lround(px)), LONG(std::lround(py))});
    };
    // A pie or arc wedge starts at the centre. A chord leaves it out and takes its points on the
    // ellipse, so the polygon's closing edge is the chord itself.
    if (!chord) pts.push_back({LONG(std::lround(c.x())), LONG(std::lround(c.y()))});
    // Pieces of about 0.05 radians, 125 for a full turn, and at least two.
    int steps = std::max(2, int((a1 - a0) / 0.05));
    for (int i = 0; i <= steps; ++i) add(a0 + (a1 - a0) * i / steps, chord);
    int n = int(pts.size());
    return PolygonShape(pts.data(), &n, 1, WINDING, limit);
}

// Common to Arc, Pie and Chord; the record type also tells which is drawn. While recording, the
// box is stored and nothing is painted. Otherwise the figure is an ellipse cut by a wedge.
BOOL ArcFamily(HDC hdc, DWORD emr, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    DC* d = GetDCObj(hdc);
    if (!d) return FALSE;
    POINT corners[2] = {{l, t}, {r, b}};
    if (RecordBox(*d, emr, {l, t, r, b, xs, ys, xe, ye}, corners, 2)) return TRUE;
    Canvas cv(*d);
    if (!cv.ok()) return TRUE;
    QRectF box = DeviceBox(*d, l, t, r, b);
    POINT s = ToDevice(*d, xs, ys), e = ToDevice(*d, xe, ye);
    QRect limit = cv.clipBounds().adjusted(-1, -1, 1, 1);
    QRegion wedge = Wedge(box, QPointF(s.x, s.y), QPointF(e.x, e.y), emr == EMR_CHORD, limit);
    if (emr == EMR_ARC) {
        // An arc has no interior, so without a pen there is nothing to draw and the brush is not
        // used.
        if (PenIsNull(*d)) return TRUE;
        const Pen* pen = CurrentPen(*d);
        int w = PenDeviceWidth(*d, *pen);
        QRegion el = EllipseShape(box.left(), box.top(), box.right(), box.bottom(), limit);
        // A wide arc is the difference of two ellipses, half a pen width outside and inside the
        // curve.
        QRegion ring = w <= 1 ? OutlineOf(el)
                              : EllipseShape(box.left() - w / 2.0, box.top() - w / 2.0, box.right() + w / 2.0,
                                             box.bottom() + w / 2.0, limit) -
                                    EllipseShape(box.left() + w / 2.0, box.top() + w / 2.0, box.right() - w / 2.0,
                                                 box.bottom() - w / 2.0, limit);
        cv.setRop2(d->s.rop2);
        cv.fill(ring & wedge, cv.penPaint(PenColor(*d, *pen)));
        return TRUE;
    }
    // The ellipse is cut before its outline is taken, so a one-pixel pen also draws the straight
    // sides.
    return DrawClosed(*d, ShapeKind::Ellipse, box, 0, 0, &wedge);
}

}  // namespace

// Takes logical points and a canvas made by the caller, so that PolyPolyline can draw many lines
// on one canvas. Fewer than two points draw nothing.
void StrokePolyline(DC& dc, Canvas& cv, const POINT* pts, int n, bool closed) {
    if (n < 2) return;
    StrokeDevice(dc, cv, ToDevicePoints(dc, pts, n), closed);
}

}  // namespace orvo::gdi

using namespace orvo;
using namespace orvo::gdi;

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) {
    DC* d = GetDCObj(hdc);
    if (!d) return FALSE;
    if (old) *old = d->s.pos;
    // Kept in logical units, so a later change of mapping moves the place it stands for. It is
    // part of DCState, and RestoreDC brings it back.
    d->s.pos = {x, y};
    if (d->rec) d->rec->add(EMR_MOVETOEX, {x, y});
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, POINT* pos) {
    DC* d = GetDCObj(hdc);
    if (!d || !pos) return FALSE;
    *pos = d->s.pos;
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    DC* d = GetDCObj(hdc);
    if (!d) return FALSE;
    // Reads the old position before the next line replaces it. The position moves even when
    // recording or when there is no surface.
    POINT pts[2] = {d->s.pos, {x, y}};
    d->s.pos = {x, y};
    if (d->rec) {
        d->rec->add(EMR_LINETO, {x, y});
        d->rec->addBounds(*d, pts, 2, 1);
        return TRUE;
    }
    Canvas cv(*d);
    if (cv.ok()) StrokePolyline(*d, cv, pts, 2, false);
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* pts, int n) {
    DC* d = GetDCObj(hdc);
    if (!d || !pts || n < 2) return FALSE;
    if (RecordPoints(*d, EMR_POLYLINE16, pts, n)) return TRUE;
    Canvas cv(*d);
    if (cv.ok()) StrokePolyline(*d, cv, pts, n, false);
    return TRUE;
}

BOOL PolylineTo(HDC hdc, const POINT* pts, DWORD n) {
    DC* d = GetDCObj(hdc);
    // An empty list is refused, as the new position is read from pts[n - 1].
    if (!d || !pts || n == 0) return FALSE;
    std::vector<POINT> all{d->s.pos};
    all.insert(all.end(), pts, pts + n);
    d->s.pos = pts[n - 1];
    // Only the caller's points are recorded; the start point in all serves the drawing alone.
    if (RecordPoints(*d, EMR_POLYLINETO16, pts, int(n))) return TRUE;
    Canvas cv(*d);
    if (cv.ok()) StrokePolyline(*d, cv, all.data(), int(all.size()), false);
    return TRUE;
}

BOOL PolyPolyline(HDC hdc, const POINT* pts, const DWORD* counts, DWORD polys) {
    if (!pts || !counts) return FALSE;
    DC* d = GetDCObj(hdc);
    if (!d) return FALSE;
    // All counts are checked before anything is drawn or recorded, so a bad one leaves no
    // half-finished result.
    for (DWORD i = 0; i < polys; ++i)
        if (counts[i] < 2) return FALSE;
    if (d->rec) {
        size_t at = 0;
        for (DWORD i = 0; i < polys; ++i) {
            // Each line becomes a record of its own, through Polyline.
            if (!Polyline(hdc, pts + at, int(counts[i]))) return FALSE;
            at += counts[i];
        }
        return TRUE;
    }
    // One drawing call for them all: a ruler's ticks are many short lines.
    Canvas cv(*d);
    if (!cv.ok()) return TRUE;
    size_t at = 0;
    for (DWORD i = 0; i < polys; ++i) {
        StrokePolyline(*d, cv, pts + at, int(counts[i]), false);
        at += counts[i];
    }
    return TRUE;
}

BOOL PolyPolygon(HDC hdc, const POINT* pts, const INT* counts, int polys) {
    DC* d = GetDCObj(hdc);
    if (!d || !pts || !counts || polys <= 0) return FALSE;
    size_t total = 0;
    for (int i = 0; i < polys; ++i) {
        if (counts[i] < 2) return FALSE;
        total += size_t(counts[i]);
    }
    if (d->rec) {
        // Four places for the bounds, then the polygon and point counts, the count of each
        // polygon, and the points as 32-bit pairs. Two polygons of 3 and 4 points take 6 + 2 + 14
        // = 22 values, 88 bytes.
        std::vector<int32_t> body{0, 0, 0, 0, polys, int32_t(total)};
        for (int i = 0; i < polys; ++i) body.push_back(counts[i]);
        for (size_t i = 0; i < total; ++i) {
            body.push_back(pts[i].x);
            body.push_back(pts[i].y);
        }
        d->rec->addRaw(EMR_POLYPOLYGON, body.data(), body.size() * 4);
        d->rec->addBounds(*d, pts, int(total), 1);
        return TRUE;
    }
    Canvas cv(*d);
    if (!cv.ok()) return TRUE;
    std::vector<POINT> dp = ToDevicePoints(*d, pts, int(total));
    cv.setRop2(d->s.rop2);
    // A hollow brush paints nothing: its shape is not worked out.
    if (const Paint brush = cv.brushPaint(d->s.brush); !brush.none)
        cv.fill(PolygonShape(dp.data(), counts, polys, d->s.fillMode, cv.clipBounds()), brush);
    size_t at = 0;
    for (int i = 0; i < polys; ++i) {
        // The polygons are filled together, so that the fill mode can make holes where they
        // overlap, but each is outlined as a closed path of its own. The outline comes last and
        // lies over the fill.
        std::vector<POINT> part(dp.begin() + long(at), dp.begin() + long(at + size_t(counts[i])));
        StrokeDevice(*d, cv, part, true);
        at += size_t(counts[i]);
    }
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* pts, int n) {
    DC* d = GetDCObj(hdc);
    if (!d || !pts || n < 2) return FALSE;
    if (RecordPoints(*d, EMR_POLYGON16, pts, n)) return TRUE;
    // Passes its own count as an array of one.
    return PolyPolygon(hdc, pts, &n, 1);
}

BOOL Rectangle(HDC hdc, int l, int t, int r, int b) {
    DC* d = GetDCObj(hdc);
    if (!d) return FALSE;
    POINT corners[2] = {{l, t}, {r, b}};
    if (RecordBox(*d, EMR_RECTANGLE, {l, t, r, b}, corners, 2)) return TRUE;
    return DrawClosed(*d, ShapeKind::Rect, DeviceBox(*d, l, t, r, b), 0, 0);
}

BOOL Ellipse(HDC hdc, int l, int t, int r, int b) {
    DC* d = GetDCObj(hdc);
    if (!d) return FALSE;
    POINT corners[2] = {{l, t}, {r, b}};
    if (RecordBox(*d, EMR_ELLIPSE, {l, t, r, b}, corners, 2)) return TRUE;
    return DrawClosed(*d, ShapeKind::Ellipse, DeviceBox(*d, l, t, r, b), 0, 0);
}

BOOL RoundRect(HDC hdc, int l, int t, int r, int b, int cw, int ch) {
    DC* d = GetDCObj(hdc);
    if (!d) return FALSE;
    POINT corners[2] = {{l, t}, {r, b}};
    if (RecordBox(*d, EMR_ROUNDRECT, {l, t, r, b, cw, ch}, corners, 2)) return TRUE;
    // The corner sizes are lengths, so they are scaled but not moved by the origins, and their
    // sign is dropped.
    return DrawClosed(*d, ShapeKind::RoundRect, DeviceBox(*d, l, t, r, b), std::abs(cw) * DeviceScaleX(*d),
                      std::abs(ch) * DeviceScaleY(*d));
}

BOOL Arc(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return ArcFamily(dc, EMR_ARC, l, t, r, b, xs, ys, xe, ye);
}
BOOL Pie(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return ArcFamily(dc, EMR_PIE, l, t, r, b, xs, ys, xe, ye);
}
BOOL Chord(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return ArcFamily(dc, EMR_CHORD, l, t, r, b, xs, ys, xe, ye);
}

namespace {
// Fills a logical rectangle (or its frame) with a brush, ignoring ROP2 as
// FillRect does.
int BrushRect(HDC hdc, const RECT* rc, HBRUSH brush, bool frame, int rop2) {
    DC* d = GetDCObj(hdc);
    if (!d || !rc) return 0;
    // A system colour index + 1 stands for that colour's brush.
    if (brush > 0 && brush <= 31) brush = GetSysColorBrush(int(brush) - 1);
    // InvertRect has no brush and passes 0, so R2_NOT is let through.
    if (!Brushes().get(brush) && rop2 != R2_NOT) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (d->rec && !frame && rop2 == R2_COPYPEN) {
        // Recorded as the brush selected for a pattern copy, as GDI does.
        HGDIOBJ old = SelectObject(hdc, brush);
        RecordPatBlt(*d, rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, PATCOPY);
        SelectObject(hdc, old);
        return 1;
    }
    Canvas cv(*d);
    if (!cv.ok()) return 1;
    QRectF box = DeviceBox(*d, rc->left, rc->top, rc->right, rc->bottom);
    QRegion shape = RectShape(LONG(box.left()), LONG(box.top()), LONG(box.right()), LONG(box.bottom()));
    // The outline is taken after mapping, so a frame is one device pixel wide at any scale.
    if (frame) shape = OutlineOf(shape);
    cv.setRop2(rop2);
    // R2_NOT inverts what is there and does not depend on the paint's colour, so any pen paint
    // will do.
    Paint p = rop2 == R2_NOT ? cv.penPaint(0) : cv.brushPaint(brush);
    cv.fill(shape, p);
    return 1;
}
}  // namespace

int FillRect(HDC hdc, const RECT* rc, HBRUSH brush) { return BrushRect(hdc, rc, brush, false, R2_COPYPEN); }
int FrameRect(HDC hdc, const RECT* rc, HBRUSH brush) { return BrushRect(hdc, rc, brush, true, R2_COPYPEN); }
BOOL InvertRect(HDC hdc, const RECT* rc) { return BrushRect(hdc, rc, 0, false, R2_NOT); }

BOOL DrawFocusRect(HDC hdc, const RECT* rc) {
    DC* d = GetDCObj(hdc);
    if (!d || !rc) return FALSE;
    Canvas cv(*d);
    if (!cv.ok()) return TRUE;
    QRectF box = DeviceBox(*d, rc->left, rc->top, rc->right, rc->bottom);
    QRegion ring =
        cv.clipped(OutlineOf(RectShape(LONG(box.left()), LONG(box.top()), LONG(box.right()), LONG(box.bottom()))));
    // With XOR, drawing the same rectangle a second time restores the pixels, which is how a focus
    // mark is taken away.
    cv.setRop2(R2_XORPEN);
    // Every other pixel, chosen by the sum of its device coordinates: (10, 10) is drawn and (11,
    // 10) is not. The pattern thus stays the same wherever the rectangle starts, and a second call
    // hits the same pixels.
    for (const QRect& r : ring)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (((x + y) & 1) == 0) cv.plot(x, y, cv.surface().mask());
    return TRUE;
}

BOOL DrawEdge(HDC hdc, RECT* rc, UINT edge, UINT flags) {
    DC* d = GetDCObj(hdc);
    if (!d || !rc) return FALSE;
    const COLORREF light = GetSysColor(COLOR_3DLIGHT), highlight = GetSysColor(COLOR_3DHILIGHT),
                   shadow = GetSysColor(COLOR_3DSHADOW), dark = GetSysColor(COLOR_3DDKSHADOW),
                   face = GetSysColor(COLOR_3DFACE);
    Canvas cv(*d);
    QRectF box = DeviceBox(*d, rc->left, rc->top, rc->right, rc->bottom);
    int l = int(box.left()), t = int(box.top()), r = int(box.right()), b = int(box.bottom());
    // Draws one ring, one pixel wide, and moves l, t, r and b in past the sides it was asked for.
    // With neither of its two bits set it returns early and takes no room, so the inner ring then
    // sits at the outside.
    auto band = [&](UINT raised, UINT sunken, COLORREF rTL, COLORREF rBR, COLORREF sTL, COLORREF sBR) {
        COLORREF tl, br;
        if (edge & raised) {
            tl = rTL;
            br = rBR;
        } else if (edge & sunken) {
            tl = sTL;
            br = sBR;
        } else return;
        if (flags & BF_MONO) tl = br = RGB(0, 0, 0);
        // Comes after the mono test, so flat wins when both flags are set.
        if (flags & BF_FLAT) tl = br = shadow;
        if (cv.ok() && l < r && t < b) {
            cv.setRop2(R2_COPYPEN);
            Paint ptl = cv.penPaint(tl), pbr = cv.penPaint(br);
            // Right and bottom lines own the corners they share with top and left. With l = 0, r =
            // 10 and a right side, the top line covers 0 to 8 and the right line takes 9.
            int rr = r - ((flags & BF_RIGHT) ? 1 : 0), bb = b - ((flags & BF_BOTTOM) ? 1 : 0);
            if (flags & BF_BOTTOM) cv.fill(RectShape(l, b - 1, r, b), pbr);
            if (flags & BF_RIGHT) cv.fill(RectShape(r - 1, t, r, b), pbr);
            if (flags & BF_TOP) cv.fill(RectShape(l, t, rr, t + 1), ptl);
            if (flags & BF_LEFT) cv.fill(RectShape(l, t, l + 1, bb), ptl);
        }
        // Done even when nothing could be drawn, so the rectangle that BF_ADJUST returns does not
        // depend on the surface or the clip.
        if (flags & BF_LEFT) ++l;
        if (flags & BF_TOP) ++t;
        if (flags & BF_RIGHT) --r;
        if (flags & BF_BOTTOM) --b;
    };
    // The outer ring must come first, because the inner ring and the middle use the box it leaves.
    band(BDR_RAISEDOUTER, BDR_SUNKENOUTER, light, dark, shadow, highlight);
    band(BDR_RAISEDINNER, BDR_SUNKENINNER, highlight, shadow, dark, light);
    if ((flags & BF_MIDDLE) && cv.ok() && l < r && t < b) {
        cv.setRop2(R2_COPYPEN);
        cv.fill(RectShape(l, t, r, b), cv.penPaint(face));
    }
    if (flags & BF_ADJUST) {
        POINT p[2] = {{l, t}, {r, b}};
        // The box was shrunk in device pixels, so it goes back to logical units, with DPtoLP's
        // rounding, before the caller gets it.
        DPtoLP(hdc, p, 2);
        *rc = {p[0].x, p[0].y, p[1].x, p[1].y};
    }
    return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    DC* d = GetDCObj(hdc);
    if (!d) return CLR_INVALID;
    if (d->rec) {
        d->rec->add(EMR_SETPIXELV, {x, y, int32_t(color)});
        POINT p{x, y};
        d->rec->addBounds(*d, &p, 1, 1);
        // Nothing is painted while recording, so the colour comes back just as it was given.
        return color;
    }
    Canvas cv(*d);
    if (!cv.ok()) return CLR_INVALID;
    POINT p = ToDevice(*d, x, y);
    if (!cv.clipContains(QPoint(p.x, p.y))) return CLR_INVALID;
    uint32_t v = cv.surface().fromColor(color);
    cv.plot(p.x, p.y, v);
    // Returns the colour as the surface holds it, which may differ from the one asked for when the
    // format has fewer colours.
    return cv.surface().toColor(v);
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

COLORREF GetPixel(HDC hdc, int x, int y) {
    DC* d = GetDCObj(hdc);
    if (!d) return CLR_INVALID;
    Surface sf;
    // Works on the surface directly, with no Canvas, and asks for it as a read only.
    if (!SurfaceOfDC(*d, sf, PixelUse::Read)) return CLR_INVALID;
    POINT p = ToDevice(*d, x, y);
    // sf.get takes plain coordinates, so points off the surface are turned away first. The DC's
    // clip is looked at only when one has been set.
    if (p.x < 0 || p.y < 0 || p.x >= sf.width || p.y >= sf.height) return CLR_INVALID;
    if (d->s.hasClip && !d->s.clip.contains(QPoint(p.x, p.y))) return CLR_INVALID;
    return sf.toColor(sf.get(p.x, p.y));
}
