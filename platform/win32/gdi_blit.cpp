// Block transfers: BitBlt, StretchBlt, StretchDIBits, SetDIBitsToDevice and
// PatBlt. COLORONCOLOR (and the other non-halftone modes) take the nearest
// source pixel; HALFTONE averages the source area (bilinear when enlarging).
// Raster ops work on device pixel values, as GDI does on palette targets.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/win32/dib_stride.h"
#include "platform/win32/gdi_blit_internal.h"
#include "platform/win32/gdi_blit_parts.h"
#include "platform/win32/gdi_emf_internal.h"
#include "platform/win32/gdi_objects.h"

namespace orvo::gdi {
namespace blit {

std::atomic<bool> g_fastPaths{true};
std::atomic<uint64_t> g_fastCount{0};
std::atomic<int> g_simdLimit{2};

}  // namespace blit

using namespace blit;

namespace {

bool UsesSource(uint8_t code) { return ((code >> 2) ^ code) & 0x33; }
bool UsesPattern(uint8_t code) { return ((code >> 4) ^ code) & 0x0F; }

struct SourceInfo {
    const Surface* sf = nullptr;
    bool monoDDB = false;  // 1-bit device bitmap: text and background colours
    COLORREF bk = RGB(255, 255, 255);
};

// Source index per visible destination index along one axis (nearest
// weights), -1 where the source has no pixel. Returns false unless the
// indexes with a pixel form one run, as they do for any linear mapping.
bool IndexTable(const Weights& w, int n, int origin, int extent, bool mirror, int lo, int visStart, int limit,
                std::vector<int>& out, int& first, int& last) {
    out.resize(size_t(n));
    first = -1;
    last = -2;
    for (int k = 0; k < n; ++k) {
        int i = visStart + k - origin;
        if (mirror) i = extent - 1 - i;
        i -= lo;
        int p = w.items[size_t(w.first[size_t(i)])].first;
        out[size_t(k)] = (p < 0 || p >= limit) ? -1 : p;
        if (out[size_t(k)] >= 0) {
            if (first < 0) first = k;
            else if (last != k - 1) return false;
            last = k;
        }
    }
    return true;
}

// Whether two surfaces share any byte of pixel memory.
bool Overlaps(const Surface& a, const Surface& b) {
    auto span = [](const Surface& s) {
        const ptrdiff_t last = s.rowStep * (s.height - 1);
        const uint8_t* lo = s.base + std::min<ptrdiff_t>(0, last);
        return std::pair{lo, lo + std::abs(last) + std::abs(s.rowStep)};
    };
    const auto [a0, a1] = span(a);
    const auto [b0, b1] = span(b);
    return a0 < b1 && b0 < a1;
}

bool IsRgb888(const DWORD* m) { return m[0] == 0xFF0000 && m[1] == 0x00FF00 && m[2] == 0x0000FF; }

// An indexed surface's colours 0..n-1 as 0xRRGGBB, black past its table: what
// toColor gives, read straight from the table (an RGBQUAD is B, G, R, spare in
// memory, so its low three bytes are 0xRRGGBB). A whole table runs with a
// fixed count, which the compiler turns into vector code: album thumbnails
// pay this once per small frame.
template <uint32_t N>
void LowBytes(uint32_t* __restrict out, const RGBQUAD* __restrict in, uint32_t n) {
    for (uint32_t i = 0; i < (N ? N : n); ++i) {
        uint32_t v;
        std::memcpy(&v, &in[i], sizeof v);
        out[i] = v & 0xFFFFFF;
    }
}
void ColourTableRgb(const Surface& s, uint32_t* out, uint32_t n) {
    const uint32_t have = s.colors ? std::min(n, uint32_t(std::max(s.ncolors, 0))) : 0;
    if (have == 256) LowBytes<256>(out, s.colors, have);
    else LowBytes<0>(out, s.colors, have);
    std::fill(out + have, out + n, 0u);
}

// Whether every colour of a 0xRRGGBB table is grey; notRamp gets a bit set
// unless colour i's level is i. Whole tables run with a fixed count, as above.
template <uint32_t N>
uint32_t GreyBits(const uint32_t* lut, uint32_t n, uint32_t& notRamp) {
    uint32_t notGrey = 0, off = 0;
    for (uint32_t i = 0; i < (N ? N : n); ++i) {
        const uint32_t v = lut[i], b = v & 0xFF;
        notGrey |= ((v >> 16) ^ b) | (((v >> 8) & 0xFF) ^ b);
        off |= b ^ i;
    }
    notRamp = off;
    return notGrey;
}
bool GreyTable(const uint32_t* lut, uint32_t n, uint32_t& notRamp) {
    return (n == 256 ? GreyBits<256>(lut, n, notRamp) : GreyBits<0>(lut, n, notRamp)) == 0;
}

// A copy of 0xRRGGBB pixels onto 0xRRGGBB pixels, neither stretched nor
// mirrored: row by row, without the per-axis plans. False where it does not
// apply. Pixels off the source stay as they are, as in the general loop.
bool PlainCopy(Surface& d, const QRegion& area, const SourceInfo& src, int x0, int y0, double sLeft, double sTop) {
    if (!g_fastPaths.load(std::memory_order_relaxed)) return false;
    const Surface& s = *src.sf;
    if (src.monoDDB || d.bpp != 32 || s.bpp != 32 || !IsRgb888(d.masks) || !IsRgb888(s.masks)) return false;
    if (sLeft != std::floor(sLeft) || sTop != std::floor(sTop) || std::abs(sLeft) > 1e9 || std::abs(sTop) > 1e9)
        return false;
    if (Overlaps(s, d)) return false;  // the general loop's order decides what such a copy reads
    const int64_t ox = int64_t(sLeft) - x0, oy = int64_t(sTop) - y0;  // source = device + offset
    const uint32_t alpha = d.forceAlpha ? 0xFF000000u : 0u;
    for (const QRect& rc : area) {
        const int64_t left = std::max<int64_t>(rc.left(), -ox), right = std::min<int64_t>(rc.right(), s.width - 1 - ox);
        const int64_t top = std::max<int64_t>(rc.top(), -oy),
                      bottom = std::min<int64_t>(rc.bottom(), s.height - 1 - oy);
        for (int64_t y = top; y <= bottom; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(d.base + ptrdiff_t(y) * d.rowStep) + left;
            const auto* in = reinterpret_cast<const uint32_t*>(s.base + ptrdiff_t(y + oy) * s.rowStep) + (left + ox);
            const int64_t n = right - left + 1;
            int64_t i = 0;
#if defined(__SSE2__)
            const __m128i rgb = _mm_set1_epi32(0xFFFFFF), a = _mm_set1_epi32(int(alpha));
            for (; i + 4 <= n; i += 4) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(_mm_and_si128(v, rgb), a));
            }
#endif
            for (; i < n; ++i) out[i] = (in[i] & 0xFFFFFFu) | alpha;
        }
    }
    g_fastCount.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// SRCCOPY/SRCAND/SRCPAINT/SRCINVERT onto a 0xRRGGBB surface, nearest or
// HALFTONE. False when the case is not one it takes (the caller then runs the
// general loop); nothing has been drawn then.
bool FastTransfer(Surface& d, const QRegion& area, const SourceInfo& src, uint8_t code, bool halftone,
                  const std::vector<uint32_t>& lut, const uint32_t monoValue[2], AxisPlan& px, AxisPlan& py, int x0,
                  int y0, int W, int H, bool mirrorX, bool mirrorY, int ixLo, int iyLo) {
    if (!g_fastPaths.load(std::memory_order_relaxed)) return false;
    const Weights &wx = px.w, &wy = py.w;
    if (code != 0xCC && code != 0x88 && code != 0xEE && code != 0x66) return false;
    if (d.bpp != 32 || !IsRgb888(d.masks)) return false;
    // The fast HALFTONE sums every source column a rectangle spans: columns
    // sampled from a source this wide go through the general loop, which
    // reads only the samples.
    if (halftone && wx.sampled && src.sf->width > (1 << 16)) return false;
    const Surface& s = *src.sf;
    FastJob j;
    SrcKind kind;
    switch (s.bpp) {
    case 1: kind = SrcKind::Index1; break;
    case 4: kind = SrcKind::Index4; break;
    case 8: kind = SrcKind::Index8; break;
    case 16: kind = SrcKind::Fields; break;
    case 24: kind = SrcKind::Rgb24; break;
    case 32: kind = IsRgb888(s.masks) ? SrcKind::Rgb32 : SrcKind::Fields; break;
    default: return false;
    }
    // The two passes read each source row before any row is written, while the
    // general loop reads pixel by pixel as it writes: a HALFTONE copy within one
    // surface stays with the general loop so that both read the same.
    if (halftone && Overlaps(s, d)) return false;
    if (s.bpp <= 8 && halftone) {
        // Averages take the colour table, even for a monochrome device bitmap.
        const uint32_t n = 1u << s.bpp;
        ColourTableRgb(s, j.lut, n);
        uint32_t notRamp = 0;
        j.grey = GreyTable(j.lut, n, notRamp);
        j.ramp = j.grey && s.bpp == 8 && notRamp == 0;
    } else if (s.bpp <= 8) {
        if (src.monoDDB) {
            if (s.bpp != 1) return false;
            j.lut[0] = monoValue[0];
            j.lut[1] = monoValue[1];
        } else {
            if (lut.size() != (size_t(1) << s.bpp)) return false;
            std::copy(lut.begin(), lut.end(), j.lut);
            j.ramp = s.bpp == 8;
            for (uint32_t i = 0; i < 256 && j.ramp; ++i) j.ramp = (j.lut[i] & 0xFFFFFF) == i * 0x010101u;
        }
    } else if (src.monoDDB) {
        return false;
    }
    if (kind == SrcKind::Fields) {
        for (int c = 0; c < 3; ++c) {
            const uint32_t m = s.masks[c];
            const int shift = m ? std::countr_zero(m) : 0;
            const uint32_t n = (m >> shift) + 1;
            if (n > 4096) return false;
            j.fmask[c] = m;
            j.fshift[c] = shift;
            j.ftab[c].resize(n);
            for (uint32_t i = 0; i < n; ++i) {
                COLORREF col = s.toColor(i << shift);
                j.ftab[c][i] = c == 0 ? GetRValue(col) : c == 1 ? GetGValue(col) : GetBValue(col);
            }
        }
    }
    const QRect vis = area.boundingRect();
    j.disjoint = !Overlaps(s, d);
    j.d = &d;
    j.s = &s;
    j.area = &area;
    j.visLeft = vis.left();
    j.visTop = vis.top();
    j.alpha = d.forceAlpha ? 0xFF000000u : 0u;
    if (halftone) {
        j.px = &px;
        j.mirrorX = mirrorX;
        j.hx = &PlanTaps(px, mirrorX, s.width);
        j.hy = &PlanTaps(py, mirrorY, s.height);
    }
    int kx0 = 0, kx1 = 0, ky0 = 0, ky1 = 0;
    if (!halftone && (!IndexTable(wx, vis.width(), x0, W, mirrorX, ixLo, vis.left(), s.width, j.xt, kx0, kx1) ||
                      !IndexTable(wy, vis.height(), y0, H, mirrorY, iyLo, vis.top(), s.height, j.yt, ky0, ky1)))
        return false;
    g_fastCount.fetch_add(1, std::memory_order_relaxed);
    bool contig = false;
    if (!halftone) {
        if (kx0 < 0 || ky0 < 0) return true;  // no source pixel lands inside
        j.vxLo = vis.left() + kx0;
        j.vxHi = vis.left() + kx1;
        contig = true;
        for (int k = kx0; k < kx1 && contig; ++k) contig = j.xt[size_t(k + 1)] == j.xt[size_t(k)] + 1;
        j.xOff = j.xt[size_t(kx0)] - j.vxLo;
    }
    FastRowsOf(kind, code, contig, halftone, j);
    return true;
}

// dx/dy/dw/dh: destination in device pixels (negative size mirrors).
// sx/sy/sw/sh: source in top-down surface pixels (negative size mirrors).
BOOL Transfer(DC& dst, int dx, int dy, int dw, int dh, const SourceInfo& src, double sx, double sy, double sw,
              double sh, DWORD rop) {
    uint8_t code = uint8_t(rop >> 16);
    bool useSrc = UsesSource(code);
    if (useSrc && (!src.sf || sw == 0 || sh == 0)) return FALSE;
    if (dw == 0 || dh == 0) return TRUE;
    Canvas cv(dst);
    if (!cv.ok()) return TRUE;
    Surface& d = cv.surface();
    bool mirrorX = (dw < 0) != (sw < 0), mirrorY = (dh < 0) != (sh < 0);
    // A negative extent runs from the given point back: pixels x+w+1 .. x.
    int x0 = dw < 0 ? dx + dw + 1 : dx, y0 = dh < 0 ? dy + dh + 1 : dy;
    int W = std::abs(dw), H = std::abs(dh);
    double sLeft = sw < 0 ? sx + sw + 1 : sx, sTop = sh < 0 ? sy + sh + 1 : sy;
    double SW = std::abs(sw), SH = std::abs(sh);
    QRegion area = cv.clipped(QRegion(x0, y0, W, H));
    if (area.isEmpty()) return TRUE;
    if (code == 0xCC && useSrc && !mirrorX && !mirrorY && W == SW && H == SH &&
        PlainCopy(d, area, src, x0, y0, sLeft, sTop)) {
        cv.touch(area.boundingRect());
        return TRUE;
    }
    Paint pat = UsesPattern(code) ? cv.brushPaint(dst.s.brush) : Paint{};
    bool halftone = dst.s.stretchMode == HALFTONE && useSrc && (W != int(SW) || H != int(SH));
    std::shared_ptr<AxisPlan> px, py;
    const QRect vis = area.boundingRect();
    // Visible index ranges along each axis (mirrored counts from the far side).
    int ixLo = mirrorX ? W - 1 - (vis.right() - x0) : vis.left() - x0;
    int iyLo = mirrorY ? H - 1 - (vis.bottom() - y0) : vis.top() - y0;
    if (useSrc) {
        px = CachedAxisPlan(W, ixLo, ixLo + vis.width() - 1, sLeft, SW, src.sf->width, halftone);
        py = CachedAxisPlan(H, iyLo, iyLo + vis.height() - 1, sTop, SH, src.sf->height, halftone);
    }
    static const Weights kNone;
    const Weights& wx = px ? px->w : kNone;
    const Weights& wy = py ? py->w : kNone;
    const uint32_t m = d.mask();
    bool sameFormat = useSrc && !src.monoDDB && src.sf->bpp == d.bpp &&
                      std::memcmp(src.sf->masks, d.masks, sizeof d.masks) == 0 &&
                      (d.bpp > 8 || (src.sf->ncolors == d.ncolors && src.sf->colors && d.colors &&
                                     std::memcmp(src.sf->colors, d.colors, size_t(d.ncolors) * 4) == 0));
    uint32_t monoValue[2] = {0, 0};
    if (src.monoDDB) {
        monoValue[0] = d.fromColor(dst.s.textColor);
        monoValue[1] = d.fromColor(dst.s.bkColor);
    }
    // Palette sources: each index's device value once, not per pixel (HALFTONE
    // averages colours, not device values, and needs none).
    std::vector<uint32_t> lut;
    if (useSrc && !halftone && !src.monoDDB && !sameFormat && src.sf->bpp <= 8) {
        lut.resize(size_t(1) << src.sf->bpp);
        // Onto 0xRRGGBB pixels a colour's device value is the colour itself.
        if (d.bpp == 24 || (d.bpp == 32 && IsRgb888(d.masks)))
            ColourTableRgb(*src.sf, lut.data(), uint32_t(lut.size()));
        else
            for (size_t i = 0; i < lut.size(); ++i) lut[i] = d.fromColor(src.sf->toColor(uint32_t(i)));
    }
    if (useSrc && FastTransfer(d, area, src, code, halftone, lut, monoValue, *px, *py, x0, y0, W, H, mirrorX, mirrorY,
                               ixLo, iyLo)) {
        cv.touch(area.boundingRect());
        return TRUE;
    }
    COLORREF lastColor = CLR_INVALID;
    uint32_t lastValue = 0;
    auto toDevice = [&](COLORREF c) {
        if (c != lastColor) {
            lastColor = c;
            lastValue = d.fromColor(c);
        }
        return lastValue;
    };
    for (const QRect& rc : area) {
        for (int y = rc.top(); y <= rc.bottom(); ++y) {
            int iy = y - y0;
            if (mirrorY) iy = H - 1 - iy;
            iy -= iyLo;
            for (int x = rc.left(); x <= rc.right(); ++x) {
                int ix = x - x0;
                if (mirrorX) ix = W - 1 - ix;
                ix -= ixLo;
                uint32_t S = 0, P = 0;
                if (useSrc) {
                    if (!halftone) {
                        int px = wx.items[size_t(wx.first[size_t(ix)])].first;
                        int py = wy.items[size_t(wy.first[size_t(iy)])].first;
                        if (px < 0 || py < 0 || px >= src.sf->width || py >= src.sf->height) continue;
                        uint32_t v = src.sf->get(px, py);
                        if (src.monoDDB) S = monoValue[v & 1];
                        else if (!lut.empty()) S = lut[v];
                        else S = sameFormat ? v : toDevice(src.sf->toColor(v));
                    } else {
                        // Down each tapped column, then across: the weights along
                        // each axis sum to kOne.
                        if (wx.count[size_t(ix)] == 0 || wy.count[size_t(iy)] == 0) continue;
                        uint32_t r = 0, g = 0, b = 0;
                        for (int i = 0; i < wx.count[size_t(ix)]; ++i) {
                            auto [px, fx] = wx.items[size_t(wx.first[size_t(ix)] + i)];
                            if (px < 0 || px >= src.sf->width) continue;
                            uint32_t vr = 0, vg = 0, vb = 0;
                            for (int j = 0; j < wy.count[size_t(iy)]; ++j) {
                                auto [py, fy] = wy.items[size_t(wy.first[size_t(iy)] + j)];
                                if (py < 0 || py >= src.sf->height) continue;
                                COLORREF c = src.sf->toColor(src.sf->get(px, py));
                                vr += fy * GetRValue(c);
                                vg += fy * GetGValue(c);
                                vb += fy * GetBValue(c);
                            }
                            r += fx * ColumnSum(vr);
                            g += fx * ColumnSum(vg);
                            b += fx * ColumnSum(vb);
                        }
                        S = toDevice(RGB(BYTE(Average(r)), BYTE(Average(g)), BYTE(Average(b))));
                    }
                }
                if (!pat.none) pat.at(x, y, P);
                uint32_t D = (code == 0xCC || code == 0xF0 || code == 0x00 || code == 0xFF) ? 0 : d.get(x, y);
                d.set(x, y, Rop3(code, P, S, D) & m);
            }
        }
    }
    cv.touch(area.boundingRect());
    return TRUE;
}

// Device rectangle of a logical one (x, y, w, h) on a DC.
void DeviceRect(const DC& dc, int x, int y, int w, int h, int& dx, int& dy, int& dw, int& dh) {
    // Sums in 64 bits and results kept inside GDI's own coordinate range.
    auto clampL = [](int64_t v) { return LONG(std::clamp<int64_t>(v, -(int64_t(1) << 27), int64_t(1) << 27)); };
    POINT a = ToDevice(dc, clampL(x), clampL(y)), b = ToDevice(dc, clampL(int64_t(x) + w), clampL(int64_t(y) + h));
    dx = clampL(a.x);
    dy = clampL(a.y);
    b.x = clampL(b.x);
    b.y = clampL(b.y);
    dw = int(int64_t(b.x) - dx);  // both ends inside ±2^27: no overflow
    dh = int(int64_t(b.y) - dy);
}

BOOL BlitFromDC(HDC hdst, int x, int y, int w, int h, HDC hsrc, int sx, int sy, int sw, int sh, DWORD rop) {
    DC* dst = GetDCObj(hdst);
    if (!dst) return FALSE;
    if (dst->rec) {
        // Pattern fills are recorded; copies from another DC are not.
        if (!UsesSource(uint8_t(rop >> 16))) RecordPatBlt(*dst, x, y, w, h, rop);
        return TRUE;
    }
    uint8_t code = uint8_t(rop >> 16);
    int dx, dy, dw, dh;
    DeviceRect(*dst, x, y, w, h, dx, dy, dw, dh);
    SourceInfo si;
    Surface ss;
    if (UsesSource(code)) {
        DC* src = GetDCObj(hsrc);
        if (!src || !SurfaceOfDC(*src, ss, PixelUse::Read)) return FALSE;
        si.sf = &ss;
        Bitmap* bm = src->kind == DCKind::Memory ? Bitmaps().get(src->s.bitmap) : nullptr;
        si.monoDDB = bm && bm->bpp == 1 && !bm->dib;
        si.bk = src->s.bkColor;
        int ax, ay, aw, ah;
        DeviceRect(*src, sx, sy, sw, sh, ax, ay, aw, ah);
        // A colour source onto a monochrome device bitmap: the source's
        // background colour becomes white, everything else black.
        Bitmap* dbm = dst->kind == DCKind::Memory ? Bitmaps().get(dst->s.bitmap) : nullptr;
        if (dbm && dbm->bpp == 1 && !dbm->dib && !si.monoDDB) {
            Bitmap tmp;
            tmp.width = std::abs(aw);
            tmp.height = std::abs(ah);
            if (tmp.width == 0 || tmp.height == 0 || int64_t(tmp.width) * tmp.height > (int64_t(1) << 28)) return FALSE;
            tmp.bpp = 1;
            tmp.stride = LONG(orvo::DibRowStride(tmp.width, 1));
            tmp.size = size_t(tmp.stride) * size_t(tmp.height);
            tmp.bits = static_cast<uint8_t*>(std::calloc(1, tmp.size));
            tmp.topDown = true;
            tmp.colors = {{0, 0, 0, 0}, {255, 255, 255, 0}};
            Surface ms;
            if (!tmp.bits || !SurfaceOfBitmap(tmp, ms)) return FALSE;
            int left = std::min(ax, ax + aw), top = std::min(ay, ay + ah);
            for (int j = 0; j < tmp.height; ++j)
                for (int i = 0; i < tmp.width; ++i) {
                    int px = left + i, py = top + j;
                    bool inside = px >= 0 && py >= 0 && px < ss.width && py < ss.height;
                    ms.set(i, j, inside && ss.toColor(ss.get(px, py)) == si.bk ? 1 : 0);
                }
            SourceInfo mi;
            mi.sf = &ms;
            return Transfer(*dst, dx, dy, dw, dh, mi, aw < 0 ? tmp.width - 1 : 0, ah < 0 ? tmp.height - 1 : 0,
                            aw < 0 ? -tmp.width : tmp.width, ah < 0 ? -tmp.height : tmp.height, rop);
        }
        return Transfer(*dst, dx, dy, dw, dh, si, ax, ay, aw, ah, rop);
    }
    return Transfer(*dst, dx, dy, dw, dh, si, 0, 0, 1, 1, rop);
}

}  // namespace

void SetBlitFastPaths(bool on) { g_fastPaths.store(on, std::memory_order_relaxed); }
void SetBlitSimdLimit(int level) { g_simdLimit.store(std::clamp(level, 0, 2), std::memory_order_relaxed); }
uint64_t BlitFastPathCount() { return g_fastCount.load(std::memory_order_relaxed); }

}  // namespace orvo::gdi

using namespace orvo;
using namespace orvo::gdi;

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
    return BlitFromDC(dst, x, y, w, h, src, sx, sy, w, h, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
    return BlitFromDC(dst, x, y, w, h, src, sx, sy, sw, sh, rop);
}

BOOL PatBlt(HDC dst, int x, int y, int w, int h, DWORD rop) {
    if (UsesSource(uint8_t(rop >> 16))) return FALSE;
    return BlitFromDC(dst, x, y, w, h, 0, 0, 0, 0, 0, rop);
}

int StretchDIBits(HDC hdc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop) {
    DC* d = GetDCObj(hdc);
    if (!d) return 0;
    DibFormat f;
    Surface ss;
    bool useSrc = UsesSource(uint8_t(rop >> 16));
    if (useSrc && (!ParseBitmapInfo(info, usage, hdc, f) || !SurfaceOfBits(f, bits, ss))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (d->rec) {
        RecordStretchDIBits(*d, x, y, w, h, sx, sy, sw, sh, bits, info, usage, rop);
        return h < 0 ? -h : h;
    }
    int dx, dy, dw, dh;
    DeviceRect(*d, x, y, w, h, dx, dy, dw, dh);
    SourceInfo si;
    si.sf = useSrc ? &ss : nullptr;
    // Source y counts from the bottom row in a bottom-up DIB.
    double top = f.topDown ? sy : double(f.height) - sy - sh;
    double srcH = sh;
    if (!f.topDown && sh < 0) top = double(f.height) - sy;
    if (!Transfer(*d, dx, dy, dw, dh, si, sx, top, sw, srcH, rop)) return 0;
    return h < 0 ? -h : h;
}

int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT startScan, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage) {
    if (startScan != 0) return 0;  // banded transfers are not used here
    (void)lines;
    StretchDIBits(hdc, x, y, int(w), int(h), sx, sy, int(w), int(h), bits, info, usage, SRCCOPY);
    return int(h);
}
