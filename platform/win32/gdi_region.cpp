// Regions as QRegion rectangle sets, and the DC's clip region.
#include <algorithm>
#include <cstring>

#include "platform/win32/gdi_emf_internal.h"
#include "platform/win32/gdi_internal.h"
#include "platform/win32/gdi_objects.h"

namespace orvo::gdi {
namespace {

// Shapes are built inside this box: GDI's own coordinate space is limited too,
// and it keeps outside input from making huge regions.
const QRect kRegionLimit(-(1 << 16), -(1 << 16), 1 << 17, 1 << 17);

// The rectangle count alone decides the kind, so an L-shaped region, which takes two rectangles,
// is COMPLEXREGION however small it is.
int Complexity(const QRegion& r) {
    int n = r.rectCount();
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

HRGN AddRegion(QRegion r) {
    auto p = std::make_unique<Region>();
    p->rgn = std::move(r);
    return Regions().add(std::move(p));
}

// A region given in logical units, in device pixels.
QRegion ToDeviceRegion(const DC& dc, const QRegion& r) {
    // Here the mapping is a pure shift, so the whole region moves at once: viewport origin 10 and
    // window origin 3 shift x by +7. Any other mapping goes rectangle by rectangle below.
    if (dc.play.empty() && dc.s.map.mode == MM_TEXT)
        return r.translated(dc.s.map.vOrg.x - dc.s.map.wOrg.x, dc.s.map.vOrg.y - dc.s.map.wOrg.y);
    QRegion out;
    for (const QRect& rc : r) {
        // QRect's right and bottom are the last pixels inside, so 1 is added to map edges instead
        // of pixels. Neighbouring rectangles then share the same mapped edge and no gap opens
        // between them when the mapping scales.
        POINT a = ToDevice(dc, rc.left(), rc.top()), b = ToDevice(dc, rc.right() + 1, rc.bottom() + 1);
        out |= RectShape(a.x, a.y, b.x, b.y);
    }
    return out;
}

QRect SurfaceBox(DC& dc) {
    Surface sf;
    // PixelUse::Format asks for the size only: SurfaceOfDC then skips the beforePixels callback,
    // so asking for a clip does not count as reading or drawing pixels.
    if (SurfaceOfDC(dc, sf, PixelUse::Format)) return QRect(0, 0, sf.width, sf.height);
    if (dc.kind == DCKind::Screen) return QRect(0, 0, ScreenWidth(), ScreenHeight());
    return kRegionLimit;
}

QRegion SurfaceArea(DC& dc) { return QRegion(SurfaceBox(dc)); }

}  // namespace
}  // namespace orvo::gdi

using namespace orvo;
using namespace orvo::gdi;

// An unknown handle gives an empty region, which the caller cannot tell from a valid handle to an
// empty one.
QRegion orvo::RegionToQRegion(HRGN h) {
    Region* r = Regions().get(h);
    return r ? r->rgn : QRegion();
}

HRGN orvo::RegionFromQRegion(const QRegion& r) { return AddRegion(r); }

HRGN CreateRectRgn(int l, int t, int r, int b) { return AddRegion(RectShape(l, t, r, b)); }

HRGN CreateRectRgnIndirect(const RECT* rc) { return rc ? CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom) : 0; }

HRGN CreateEllipticRgn(int l, int t, int r, int b) { return AddRegion(EllipseShape(l, t, r, b, kRegionLimit)); }

HRGN CreateEllipticRgnIndirect(const RECT* rc) {
    return rc ? CreateEllipticRgn(rc->left, rc->top, rc->right, rc->bottom) : 0;
}

HRGN CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) {
    return AddRegion(RoundRectShape(l, t, r, b, w, h, kRegionLimit));
}

HRGN CreatePolyPolygonRgn(const POINT* pts, const INT* counts, int polys, int mode) {
    if (!pts || !counts || polys <= 0 || (mode != ALTERNATE && mode != WINDING)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The counts are checked before any shape is built, so one polygon with fewer than three
    // points rejects the whole call.
    for (int i = 0; i < polys; ++i)
        if (counts[i] < 3) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    return AddRegion(PolygonShape(pts, counts, polys, mode, kRegionLimit));
}

HRGN CreatePolygonRgn(const POINT* pts, int n, int mode) { return CreatePolyPolygonRgn(pts, &n, 1, mode); }

// The result is built in r and stored last. So dst may be the same handle as a or b, and an
// unknown mode leaves dst as it was.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
    Region* d = Regions().get(dst);
    Region* ra = Regions().get(a);
    // RGN_COPY never uses b, so b may be 0 there; ra stands in for it to pass the check below.
    Region* rb = mode == RGN_COPY ? ra : Regions().get(b);
    if (!d || !ra || !rb) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    QRegion r;
    switch (mode) {
    case RGN_AND: r = ra->rgn & rb->rgn; break;
    case RGN_OR: r = ra->rgn | rb->rgn; break;
    case RGN_XOR: r = ra->rgn ^ rb->rgn; break;
    case RGN_DIFF: r = ra->rgn - rb->rgn; break;
    case RGN_COPY: r = ra->rgn; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return ERROR;
    }
    d->rgn = r;
    return Complexity(r);
}

BOOL SetRectRgn(HRGN h, int l, int t, int r, int b) {
    Region* p = Regions().get(h);
    if (!p) return FALSE;
    p->rgn = RectShape(l, t, r, b);
    return TRUE;
}

int OffsetRgn(HRGN h, int dx, int dy) {
    Region* p = Regions().get(h);
    if (!p) return ERROR;
    p->rgn.translate(dx, dy);
    return Complexity(p->rgn);
}

int GetRgnBox(HRGN h, RECT* rc) {
    Region* p = Regions().get(h);
    if (!p || !rc) return ERROR;
    // QRect edges are inclusive and RECT's right and bottom are exclusive: a region covering x
    // from 2 to 4 is reported as left 2, right 5.
    QRect b = p->rgn.boundingRect();
    if (p->rgn.isEmpty()) *rc = {0, 0, 0, 0};
    else *rc = {b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    return Complexity(p->rgn);
}

BOOL PtInRegion(HRGN h, int x, int y) {
    Region* p = Regions().get(h);
    return p && p->rgn.contains(QPoint(x, y));
}

// One shared pixel is enough; the rectangle need not lie wholly inside the region.
BOOL RectInRegion(HRGN h, const RECT* rc) {
    Region* p = Regions().get(h);
    if (!p || !rc) return FALSE;
    QRegion r = RectShape(rc->left, rc->top, rc->right, rc->bottom);
    return !(p->rgn & r).isEmpty();
}

BOOL EqualRgn(HRGN a, HRGN b) {
    Region* ra = Regions().get(a);
    Region* rb = Regions().get(b);
    if (!ra || !rb) return ERROR;
    return ra->rgn == rb->rgn;
}

// Callers ask twice: with null data for the size in bytes, then with a buffer that large. With the
// Win32 sizes three rectangles need 32 + 3 * 16 = 80 bytes. A smaller buffer is refused before
// anything is written to it.
DWORD GetRegionData(HRGN h, DWORD size, RGNDATA* data) {
    Region* p = Regions().get(h);
    if (!p) return 0;
    DWORD n = DWORD(p->rgn.rectCount());
    DWORD need = DWORD(sizeof(RGNDATAHEADER)) + n * DWORD(sizeof(RECT));
    if (!data) return need;
    if (size < need) {
        SetLastError(ERROR_MORE_DATA);
        return 0;
    }
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = n;
    data->rdh.nRgnSize = n * DWORD(sizeof(RECT));
    GetRgnBox(h, &data->rdh.rcBound);
    auto* out = reinterpret_cast<RECT*>(data->Buffer);
    DWORD i = 0;
    for (const QRect& r : p->rgn) out[i++] = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    return need;
}

HRGN ExtCreateRegion(const XFORM* xform, DWORD size, const RGNDATA* data) {
    if (!data || xform || size < sizeof(RGNDATAHEADER) || data->rdh.iType != RDH_RECTANGLES) return 0;
    DWORD n = data->rdh.nCount;
    // The size check above keeps the subtraction from wrapping, and dividing the space left avoids
    // a product n * sizeof(RECT) that could wrap where size_t has 32 bits.
    if (n > (size - sizeof(RGNDATAHEADER)) / sizeof(RECT)) return 0;
    QRegion r;
    RECT rc;
    for (DWORD i = 0; i < n; ++i) {
        // Copying each entry out makes no demand on the alignment of Buffer. The union below
        // accepts rectangles that overlap or come in any order, and a count of zero gives a handle
        // to an empty region.
        std::memcpy(&rc, data->Buffer + i * sizeof(RECT), sizeof rc);
        r |= RectShape(rc.left, rc.top, rc.right, rc.bottom);
    }
    return AddRegion(r);
}

namespace {
BOOL PaintRegion(HDC hdc, HRGN h, HBRUSH brush, int rop2, int fw = 0, int fh = 0) {
    DC* d = GetDCObj(hdc);
    Region* p = Regions().get(h);
    if (!d || !p) return FALSE;
    // R2_NOT only inverts the destination, so it alone may come without a valid brush, as
    // InvertRgn does.
    if (rop2 != R2_NOT && !Brushes().get(brush)) return FALSE;
    if (d->rec) return TRUE;
    Canvas cv(*d);
    if (!cv.ok()) return TRUE;
    QRegion r = ToDeviceRegion(*d, p->rgn);
    if (fw > 0 || fh > 0) {
        // The frame's thickness is scaled to device pixels and rounded, but never drops below one
        // pixel, so a frame stays visible when the mapping shrinks it.
        int w = std::max(1, int(fw * DeviceScaleX(*d) + 0.5)), hh = std::max(1, int(fh * DeviceScaleY(*d) + 0.5));
        // The four shifted copies overlap only where the region reaches at least w pixels to both
        // sides and hh up and down; removing that core leaves the frame. For a span of x 0 to 9
        // and w = 2 the core is 2 to 7, so 0, 1, 8 and 9 are painted.
        r = r - (r & r.translated(w, 0) & r.translated(-w, 0) & r.translated(0, hh) & r.translated(0, -hh));
    }
    cv.setRop2(rop2);
    // R2_NOT ignores the paint's value, but fill() returns at once for a paint marked none, so
    // penPaint(0) supplies one that is not.
    cv.fill(r, rop2 == R2_NOT ? cv.penPaint(0) : cv.brushPaint(brush));
    return TRUE;
}
}  // namespace

BOOL FillRgn(HDC dc, HRGN h, HBRUSH brush) { return PaintRegion(dc, h, brush, R2_COPYPEN); }
BOOL FrameRgn(HDC dc, HRGN h, HBRUSH brush, int w, int hh) {
    // Raising both sizes to at least 1 makes PaintRegion take its frame branch; two zeros would
    // fill the whole region.
    return PaintRegion(dc, h, brush, R2_COPYPEN, std::max(w, 1), std::max(hh, 1));
}
BOOL PaintRgn(HDC dc, HRGN h) {
    DC* d = GetDCObj(dc);
    return d && PaintRegion(dc, h, d->s.brush, d->s.rop2);
}
BOOL InvertRgn(HDC dc, HRGN h) { return PaintRegion(dc, h, 0, R2_NOT); }

// The region is taken in device pixels and not mapped, unlike the rectangle in ClipRect. The DC
// keeps its own copy, so later changes to h do not move the clip.
int ExtSelectClipRgn(HDC hdc, HRGN h, int mode) {
    DC* d = GetDCObj(hdc);
    if (!d) return ERROR;
    if (!h) {
        if (mode != RGN_COPY) return ERROR;
        d->s.hasClip = false;
        d->s.clip = QRegion();
        return SIMPLEREGION;
    }
    Region* p = Regions().get(h);
    if (!p) return ERROR;
    // Without a clip the modes start from the whole surface, so RGN_DIFF cuts a hole out of it.
    QRegion cur = d->s.hasClip ? d->s.clip : SurfaceArea(*d);
    switch (mode) {
    case RGN_COPY: cur = p->rgn; break;
    case RGN_AND: cur &= p->rgn; break;
    case RGN_OR: cur |= p->rgn; break;
    case RGN_XOR: cur ^= p->rgn; break;
    case RGN_DIFF: cur -= p->rgn; break;
    default: return ERROR;
    }
    // Set even when the result is empty: hasClip with an empty region blocks all drawing, while
    // hasClip false means no limit.
    d->s.hasClip = true;
    d->s.clip = cur;
    return Complexity(cur);
}

int SelectClipRgn(HDC dc, HRGN h) { return ExtSelectClipRgn(dc, h, RGN_COPY); }

namespace {
int ClipRect(HDC hdc, int l, int t, int r, int b, bool intersect) {
    DC* d = GetDCObj(hdc);
    if (!d) return ERROR;
    // Recorded in logical units, before the mapping below; the DC's own clip is still updated.
    if (d->rec) d->rec->add(intersect ? EMR_INTERSECTCLIPRECT : EMR_EXCLUDECLIPRECT, {l, t, r, b});
    POINT a = ToDevice(*d, l, t), c = ToDevice(*d, r, b);
    QRegion rect = RectShape(a.x, a.y, c.x, c.y);
    QRegion cur = d->s.hasClip ? d->s.clip : SurfaceArea(*d);
    cur = intersect ? (cur & rect) : (cur - rect);
    d->s.hasClip = true;
    d->s.clip = cur;
    return Complexity(cur);
}
}  // namespace

int IntersectClipRect(HDC dc, int l, int t, int r, int b) { return ClipRect(dc, l, t, r, b, true); }
int ExcludeClipRect(HDC dc, int l, int t, int r, int b) { return ClipRect(dc, l, t, r, b, false); }

int OffsetClipRgn(HDC hdc, int dx, int dy) {
    DC* d = GetDCObj(hdc);
    if (!d) return ERROR;
    if (!d->s.hasClip) return SIMPLEREGION;
    // Only the scale applies, since this is a distance and origins do not matter. The result is
    // cut towards zero: 3 units at scale 0.5 move the clip by 1 pixel.
    d->s.clip.translate(int(dx * DeviceScaleX(*d)), int(dy * DeviceScaleY(*d)));
    return Complexity(d->s.clip);
}

int GetClipBox(HDC hdc, RECT* rc) {
    DC* d = GetDCObj(hdc);
    if (!d || !rc) return ERROR;
    // Plain boxes (a paint's update, a clip rectangle) meet as boxes: no region made.
    QRect b;
    int kind;
    // With at most one rectangle a region equals its bounding box, so intersecting boxes is exact.
    const bool boxes = (!d->s.hasClip || d->s.clip.rectCount() <= 1) && d->baseClip.rectCount() <= 1;
    if (boxes) {
        b = SurfaceBox(*d);
        if (d->s.hasClip) b &= d->s.clip.boundingRect();
        // An empty baseClip means no limit, whereas an empty s.clip with hasClip set leaves
        // nothing visible.
        if (!d->baseClip.isEmpty()) b &= d->baseClip.boundingRect();
        kind = b.isEmpty() ? NULLREGION : SIMPLEREGION;
    } else {
        QRegion cur = SurfaceArea(*d);
        if (d->s.hasClip) cur &= d->s.clip;
        if (!d->baseClip.isEmpty()) cur &= d->baseClip;
        b = cur.boundingRect();
        kind = Complexity(cur);
    }
    POINT p[2] = {{b.left(), b.top()}, {b.right() + 1, b.bottom() + 1}};
    if (kind == NULLREGION) p[0] = p[1] = {0, 0};
    // The box goes back to logical units, where an axis may run the other way; the corners are
    // therefore sorted afterwards.
    DPtoLP(hdc, p, 2);
    *rc = {std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x), std::max(p[0].y, p[1].y)};
    return kind;
}

// Returns 1 when h received the clip, 0 when the DC has none and h is left untouched, and -1 for a
// bad handle. baseClip is not included.
int GetClipRgn(HDC hdc, HRGN h) {
    DC* d = GetDCObj(hdc);
    Region* p = Regions().get(h);
    if (!d || !p) return -1;
    if (!d->s.hasClip) return 0;
    p->rgn = d->s.clip;
    return 1;
}
