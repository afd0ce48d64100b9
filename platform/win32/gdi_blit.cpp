// Block transfers: BitBlt, StretchBlt, StretchDIBits, SetDIBitsToDevice and
// PatBlt. COLORONCOLOR (and the other non-halftone modes) take the nearest
// source pixel; HALFTONE averages the source area (bilinear when enlarging).
// Raster ops work on device pixel values, as GDI does on palette targets.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/win32/gdi_emf_internal.h"
#include "platform/win32/gdi_objects.h"

namespace orvo::gdi {
namespace {

bool UsesSource(uint8_t code) { return ((code >> 2) ^ code) & 0x33; }
bool UsesPattern(uint8_t code) { return ((code >> 4) ^ code) & 0x0F; }

struct Weights {
    std::vector<int> first, count;
    std::vector<std::pair<int, float>> items;
};

// Per destination index lo..hi (of dn): the source pixels and weights along
// one axis. Only the visible indexes are computed, so a huge destination
// costs nothing beyond what is drawn.
void AxisWeights(int dn, int lo, int hi, double s0, double sn, int srcLimit, bool halftone, Weights& w) {
    size_t n = size_t(hi - lo + 1);
    w.first.assign(n, 0);
    w.count.assign(n, 0);
    w.items.clear();
    double scale = sn / dn;  // source pixels per destination pixel
    for (int i = lo; i <= hi; ++i) {
        w.first[size_t(i - lo)] = int(w.items.size());
        if (!halftone) {
            int s = int(std::floor(s0 + (i + 0.5) * scale));
            w.items.push_back({s, 1.0f});
        } else if (std::abs(scale) <= 1.0) {
            double c = s0 + (i + 0.5) * scale - 0.5;
            int a = int(std::floor(c));
            double f = c - a;
            int s1 = std::clamp(a, 0, srcLimit - 1), s2 = std::clamp(a + 1, 0, srcLimit - 1);
            w.items.push_back({s1, float(1 - f)});
            w.items.push_back({s2, float(f)});
        } else {
            double u0 = s0 + i * scale, u1 = s0 + (i + 1) * scale;
            if (u0 > u1) std::swap(u0, u1);
            // Only the pixels the source has; a larger rectangle adds nothing.
            int a = int(std::max<double>(std::floor(u0), 0)), b = int(std::min<double>(std::ceil(u1), srcLimit));
            for (int s = a; s < b; ++s) {
                double cover = std::min<double>(s + 1, u1) - std::max<double>(s, u0);
                if (cover > 0) w.items.push_back({std::clamp(s, 0, srcLimit - 1), float(cover)});
            }
        }
        w.count[size_t(i - lo)] = int(w.items.size()) - w.first[size_t(i - lo)];
    }
}

struct SourceInfo {
    const Surface* sf = nullptr;
    bool monoDDB = false;  // 1-bit device bitmap: text and background colours
    COLORREF bk = RGB(255, 255, 255);
};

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
    QRegion area = QRegion(x0, y0, W, H) & cv.clip();
    if (area.isEmpty()) return TRUE;
    Paint pat = UsesPattern(code) ? cv.brushPaint(dst.s.brush) : Paint{};
    bool halftone = dst.s.stretchMode == HALFTONE && useSrc && (W != int(SW) || H != int(SH));
    Weights wx, wy;
    const QRect vis = area.boundingRect();
    // Visible index ranges along each axis (mirrored counts from the far side).
    int ixLo = mirrorX ? W - 1 - (vis.right() - x0) : vis.left() - x0;
    int iyLo = mirrorY ? H - 1 - (vis.bottom() - y0) : vis.top() - y0;
    if (useSrc) {
        AxisWeights(W, ixLo, ixLo + vis.width() - 1, sLeft, SW, src.sf->width, halftone, wx);
        AxisWeights(H, iyLo, iyLo + vis.height() - 1, sTop, SH, src.sf->height, halftone, wy);
    }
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
    // Palette sources: each index's device value once, not per pixel.
    std::vector<uint32_t> lut;
    if (useSrc && !src.monoDDB && !sameFormat && src.sf->bpp <= 8) {
        lut.resize(size_t(1) << src.sf->bpp);
        for (size_t i = 0; i < lut.size(); ++i) lut[i] = d.fromColor(src.sf->toColor(uint32_t(i)));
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
                        double r = 0, g = 0, b = 0, wsum = 0;
                        for (int j = 0; j < wy.count[size_t(iy)]; ++j) {
                            auto [py, fy] = wy.items[size_t(wy.first[size_t(iy)] + j)];
                            if (py < 0 || py >= src.sf->height) continue;
                            for (int i = 0; i < wx.count[size_t(ix)]; ++i) {
                                auto [px, fx] = wx.items[size_t(wx.first[size_t(ix)] + i)];
                                if (px < 0 || px >= src.sf->width) continue;
                                COLORREF c = src.sf->toColor(src.sf->get(px, py));
                                double wgt = double(fx) * fy;
                                r += GetRValue(c) * wgt;
                                g += GetGValue(c) * wgt;
                                b += GetBValue(c) * wgt;
                                wsum += wgt;
                            }
                        }
                        if (wsum <= 0) continue;
                        S = toDevice(RGB(BYTE(r / wsum + 0.5), BYTE(g / wsum + 0.5), BYTE(b / wsum + 0.5)));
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
        if (!src || !SurfaceOfDC(*src, ss)) return FALSE;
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
            tmp.stride = ((tmp.width + 31) / 32) * 4;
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
