// The paint pipeline: background, image, picture, grid, margins, both object
// layers, the Paint event and corner texts, direct or through an off-screen
// bitmap (kept as cachedBitmap while the tool owner's cache flag is set).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "kivra/KIVRALibEvents.h"
#include "kivra/control/CImageCtrl.h"
#include "kivra/image/CDrawImage.h"
#include "kivra/overlay/DrawImageOnDC.h"
#include "kivra/overlay/CTopText.h"
#include "platform/com/olectl.h"
#include "platform/win32/gdi_owner.h"
#include "platform/win32/windows.h"

namespace kivra {

namespace {

void ResetMapping(HDC dc) {
    SetMapMode(dc, MM_TEXT);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
}

void FillBand(HDC dc, int x, int y, int w, int h, HBRUSH brush) {
    if (w <= 0 || h <= 0) return;
    RECT r{x, y, x + w, y + h};
    FillRect(dc, &r, brush);
}

// Depth of the bitmap selected in d, which a compatible bitmap takes after;
// -1 with none (a window DC).
int TargetBits(HDC d, HGDIOBJ* target) {
    *target = GetCurrentObject(d, OBJ_BITMAP);
    BITMAP bm{};
    if (!*target || !GetObjectW(*target, sizeof bm, &bm)) return -1;
    return bm.bmBitsPixel;
}

// Fills frame except the part of it inside keep (empty keep: all of it).
void FillAround(HDC dc, const RECT& frame, const RECT& keep, HBRUSH brush) {
    RECT inner{};
    if (!IntersectRect(&inner, &frame, &keep)) {
        FillRect(dc, &frame, brush);
        return;
    }
    const int fw = frame.right - frame.left;
    FillBand(dc, frame.left, frame.top, fw, inner.top - frame.top, brush);
    FillBand(dc, frame.left, inner.bottom, fw, frame.bottom - inner.bottom, brush);
    FillBand(dc, frame.left, inner.top, inner.left - frame.left, inner.bottom - inner.top, brush);
    FillBand(dc, inner.right, inner.top, frame.right - inner.right, inner.bottom - inner.top, brush);
}

// The client-area rectangle the image is sure to paint over (its device
// rectangle less a pixel all round, for the rounding of a stretch), or an
// empty one when it is not drawn.
RECT ImageCover(CDrawImage* image, CToolOwner& owner) {
    if (!image || !image->GetHandle() || !image->GetBits()) return RECT{};
    RECT ir = image->GetLogicalRect();
    owner.LogicalToDeviceRect(ir);
    RECT paint = owner.GetPaintRect(), meet{};
    if (!IntersectRect(&meet, &paint, &ir)) return RECT{};  // DrawImageOnDC draws nothing then
    InflateRect(&ir, -1, -1);
    return ir.left < ir.right && ir.top < ir.bottom ? ir : RECT{};
}

}  // namespace

void CImageCtrl::DrawPicture(HDC p) {
    OLE_XSIZE_HIMETRIC hw = 0, hh = 0;
    if (FAILED(picture->get_Width(&hw)) || FAILED(picture->get_Height(&hh))) return;
    const int saved = SaveDC(p);
    HDC screen = GetDC(0);
    const int dpiX = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    const int dpiY = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(0, screen);
    const LONG w = (dpiX * hw + 1270) / 2540, h = (dpiY * hh + 1270) / 2540;
    RECT bounds{0, 0, GetImageSize().cx, GetImageSize().cy};
    if (GetStretch()) OffsetRect(&bounds, -GetPan().x, -GetPan().y);
    picture->Render(p, 0, 0, w, h, 0, hh, hw, -hh, &bounds);
    RestoreDC(p, saved);
}

// A compatible bitmap of w x h for d; the spare one when d still has the
// bitmap selected that it was made for. Colour-table depths are always new.
GdiObject CImageCtrl::TakeOffscreen(HDC d, int w, int h) {
    GdiObject spare = std::move(spareOffscreen_);
    HGDIOBJ target = 0;
    const int bits = TargetBits(d, &target);
    if (spare && (bits < 0 || bits > 8) && target == spareTarget_ && bits == spareTargetBits_ && w == spareWidth_ &&
        h == spareHeight_)
        return spare;
    spare.Reset();
    return GdiObject(CreateCompatibleBitmap(d, w, h));
}

void CImageCtrl::KeepOffscreen(HDC d, int w, int h, GdiObject bitmap) {
    spareOffscreen_ = std::move(bitmap);
    spareTargetBits_ = TargetBits(d, &spareTarget_);
    spareWidth_ = w;
    spareHeight_ = h;
}

HBRUSH CImageCtrl::BackgroundBrush() {
    const COLORREF rgb = GetBackColor();
    if (backgroundBrush_ && rgb == backgroundRgb_) return backgroundBrush_.Get();
    backgroundBrush_.Reset(CreateSolidBrush(rgb));
    backgroundRgb_ = rgb;
    return backgroundBrush_.Get();
}

void CImageCtrl::DrawUnder(HDC p) {
    SetViewMapping(p);
    if (image) DrawImageOnDC(p, *image, this);
    if (picture) DrawPicture(p);
    if (GetThumbnailMode()) SetStretchMapping(p);
    else SetViewMapping(p);
    if (GetShowGrid()) DrawGrid(p);
}

// Objects, scout lines, the Paint event, corner texts and calipers.
void CImageCtrl::DrawAbove(HDC p, const RECT& b) {
    if (GetThumbnailMode()) SetStretchMapping(p);
    else SetViewMapping(p);
    if (ObjectsVisible) DrawObjects(p, 0, true);
    if (ScoutLinesVisible) DrawObjects(p, 1, false);
    Fire(IImageCtrlEventsId::Paint, LONG(p));
    if (ShowTopText && topTextList) topTextList->Draw(p, false);
    DrawCalipers(p, b);
}

void CImageCtrl::DropUnderlay() {
    if (underlayDC_) ::SelectObject(underlayDC_.Get(), underlayOld_);
    underlayDC_.Reset();
    underlayOld_ = 0;
    underlay_.Reset();
    underlayValid_ = false;
}

// A window paint that only lines asked for: the part to repaint is copied from
// the underlay (composed first when there is none), then everything above it
// is drawn as usual. False where the paint must take the usual way.
bool CImageCtrl::DrawOverUnderlay(HDC d, const RECT& b) {
    HGDIOBJ target = 0;
    const int targetBits = TargetBits(d, &target);
    if (GetCacheOffscreen() || !GetUseOffscreen() || GetThumbnailMode() || (targetBits >= 0 && targetBits <= 8) ||
        b.left != 0 || b.top != 0 || b.right <= 0 || b.bottom <= 0)
        return false;
    RECT clip{};
    if (GetClipBox(d, &clip) == ERROR) return false;
    if (!IntersectRect(&clip, &clip, &b)) return true;  // nothing to repaint
    HBRUSH background = BackgroundBrush();
    if (!background) return false;
    if (!underlay_ || underlayWidth_ != b.right || underlayHeight_ != b.bottom) {
        DropUnderlay();
        underlay_.Reset(CreateCompatibleBitmap(d, b.right, b.bottom));
        if (underlay_) underlayDC_.Reset(CreateCompatibleDC(d));
        if (!underlayDC_) {
            DropUnderlay();
            return false;
        }
        underlayOld_ = ::SelectObject(underlayDC_.Get(), underlay_.Get());
        underlayWidth_ = b.right;
        underlayHeight_ = b.bottom;
    }
    HDC mem = underlayDC_.Get();
    if (!underlayValid_) {
        const int state = SaveDC(mem);
        FillAround(mem, b, ImageCover(image, *this), background);
        SetBrushOrgEx(mem, 0, 0, nullptr);
        DrawUnder(mem);
        RestoreDC(mem, state);
        underlayValid_ = true;
    }
    const int saved = SaveDC(d);
    ResetMapping(d);
    BitBlt(d, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, mem, clip.left, clip.top, SRCCOPY);
    SetBrushOrgEx(d, 0, 0, nullptr);
    DrawAbove(d, b);
    RestoreDC(d, saved);
    return true;
}

void CImageCtrl::DrawSteps(HDC d, const RECT& b) {
    const int bw = b.right - b.left, bh = b.bottom - b.top;
    HPALETTE palette = image ? image->GetPalette() : 0;
    // 1-2. The cached frame, or drop a stale cache.
    if (GetCacheOffscreen() && cachedBitmap) {
        ResetMapping(d);
        OwnedDC mem(CreateCompatibleDC(d));
        HPALETTE oldPal = palette ? SelectPalette(d, palette, FALSE) : 0;
        if (palette) RealizePalette(d);
        {
            SelectedObject cached(mem.Get(), cachedBitmap.Get());
            BitBlt(d, b.left, b.top, bw, bh, mem.Get(), 0, 0, SRCCOPY);
        }
        if (oldPal) SelectPalette(d, oldPal, TRUE);
        return;
    }
    if (!GetCacheOffscreen()) cachedBitmap.Reset();
    // 3-4. Background brush and the drawing context.
    HBRUSH background = BackgroundBrush();
    if (!background) return;
    const bool hasPixels = image && image->GetHandle();
    HDC p = d;
    GdiObject bitmap;
    OwnedDC mem;  // deleted before the bitmap it may still hold
    HGDIOBJ oldBitmap = 0;
    int saved = 0;
    // Window and memory DCs here draw into an image that is shown only once the
    // paint is over, so a frame composed in place never flickers: the off-screen
    // bitmap stays for what needs it (the kept frame, a metafile's one picture,
    // palette targets, bounds away from the DC's origin, where the off-screen
    // frame lands elsewhere) and is otherwise a second copy of every pixel.
    HGDIOBJ target = 0;
    const int targetBits = TargetBits(d, &target);
    const bool inPlace = GetUseOffscreen() && !GetCacheOffscreen() && GetObjectType(d) != OBJ_ENHMETADC &&
                         (targetBits < 0 || targetBits > 8) && b.left == 0 && b.top == 0;
    int placeSaved = 0;
    if (inPlace) {
        // As the off-screen frame would be: clipped to the bounds, the margins
        // filled before the image, patterns aligned to the same origin.
        placeSaved = SaveDC(d);
        ResetMapping(d);
        IntersectClipRect(d, b.left, b.top, b.right, b.bottom);
        FillAround(d, b, ImageCover(image, *this), background);
        SetViewMapping(d);
        SetBrushOrgEx(d, b.left + b.left % 8, b.top + b.top % 8, nullptr);
    } else if (GetUseOffscreen() || GetCacheOffscreen()) {
        mem.Reset(CreateCompatibleDC(d));
        if (mem && bw > 0 && bh > 0) bitmap = TakeOffscreen(d, bw, bh);
        if (mem && bitmap) {
            oldBitmap = ::SelectObject(mem.Get(), bitmap.Get());
            // The image paints over its own area: fill only what it leaves.
            RECT all{0, 0, bw, bh}, keep = ImageCover(image, *this);
            OffsetRect(&keep, -b.left, -b.top);
            FillAround(mem.Get(), all, keep, background);
            SetViewMapping(mem.Get());
            OffsetViewportOrgEx(mem.Get(), -b.left, -b.top, nullptr);
            SetBrushOrgEx(mem.Get(), b.left % 8, b.top % 8, nullptr);
            p = mem.Get();
        } else {
            bitmap.Reset();
            mem.Reset();
        }
    }
    const bool direct = p == d && !inPlace;
    // Drawn straight into the caller's context (a view object's Draw), the
    // mappings set below must not outlive the call: a second draw into the
    // same context would place its background and image elsewhere.
    const int callerState = direct ? SaveDC(d) : 0;
    if (direct) {
        saved = SaveDC(d);
        if (!hasPixels) FillRect(d, &b, background);
    }
    // 5-9. Image, picture, grid.
    DrawUnder(p);
    // 10. The margins around the image; never the area under it.
    if (direct) {
        RestoreDC(d, saved);
        if (hasPixels) {
            RECT ir = image->GetLogicalRect();
            LogicalToDeviceRect(ir);  // unchanged when there is neither a window nor render bounds
            const RECT& c = b;
            const int cw = c.right - c.left;
            FillBand(d, c.left, c.top, cw, ir.top - c.top, background);
            FillBand(d, c.left, ir.bottom, cw, c.bottom - ir.bottom, background);
            FillBand(d, c.left, ir.top, ir.left - c.left, ir.bottom - ir.top, background);
            FillBand(d, ir.right, ir.top, c.right - ir.right, ir.bottom - ir.top, background);
        }
    }
    // 11-15.
    DrawAbove(p, b);
    // 16. One copy of the composed frame.
    if (inPlace) RestoreDC(d, placeSaved);
    if (callerState) RestoreDC(d, callerState);
    if (mem) {
        ResetMapping(d);
        ResetMapping(mem.Get());
        HPALETTE oldPal = palette ? SelectPalette(d, palette, FALSE) : 0;
        if (palette) RealizePalette(d);
        BitBlt(d, b.left, b.top, bw, bh, mem.Get(), 0, 0, SRCCOPY);
        if (oldPal) SelectPalette(d, oldPal, TRUE);
        ::SelectObject(mem.Get(), oldBitmap);
        if (GetCacheOffscreen()) cachedBitmap = std::move(bitmap);
        else KeepOffscreen(d, bw, bh, std::move(bitmap));
    }
}

// The ruler's step: label l and n intervals for f = v / 10^e.
static void RulerStep(double f, int* l, int* n) {
    if (f < 1.0) *l = 5, *n = 5;
    else if (f < 2.0) *l = 1, *n = 10;
    else if (f < 5.0) *l = 2, *n = 4;
    else if (f < 10.0) *l = 5, *n = 5;
    else *l = 1, *n = 1;
}

void CImageCtrl::DrawCalipers(HDC p, const RECT& b) {
    if (!image || !image->GetHandle() || !CaliperVisible || CaliperPosition == 0) return;
    const CalibrationRecord& cal = GetCalibration();
    if (cal.unit == plkUnitPixel) return;
    for (LONG side : {1, 2, 4, 8}) {
        if (!(CaliperPosition & side)) continue;
        const bool vertical = side == 1 || side == 2;
        RECT lr = b;
        DeviceToLogicalRect(lr);
        const double extent = vertical ? lr.bottom - lr.top : lr.right - lr.left;
        const double scale = vertical ? cal.scaleY : cal.scaleX;
        if (scale == 0.0) continue;
        const double v = extent * scale / 2.0;
        if (v < 1.0) continue;
        const int e = int(std::log10(v));
        const double f = v / std::pow(10.0, e);
        int l = 1, n = 1;
        RulerStep(f, &l, &n);
        const LONG logical = LONG(std::pow(10.0, e) * l / scale);
        POINT ends[2] = {{0, 0}, vertical ? POINT{0, logical} : POINT{logical, 0}};
        LPtoDP(p, ends, 2);
        const int length = vertical ? std::abs(ends[1].y - ends[0].y) : std::abs(ends[1].x - ends[0].x);

        const int saved = SaveDC(p);
        SetMapMode(p, MM_TEXT);
        SetWindowOrgEx(p, 0, 0, nullptr);
        SetViewportOrgEx(p, 0, 0, nullptr);
        int fixed = 0, tick = 0;
        switch (side) {
        case 1: fixed = b.right - 5, tick = -5; break;
        case 2: fixed = b.left + 5, tick = 5; break;
        case 4: fixed = b.top + 5, tick = 5; break;
        default: fixed = b.bottom - 5, tick = -5; break;
        }
        const int span = vertical ? b.bottom - b.top : b.right - b.left;
        const int start = (vertical ? b.top : b.left) + span / 2 - length / 2;
        // The ruler and its ticks, each a line of two points, drawn in one call per pen.
        std::vector<POINT> pts;
        auto segment = [&](POINT a, POINT z) {
            pts.push_back(a);
            pts.push_back(z);
        };
        if (vertical) segment({fixed, start}, {fixed, start + length});
        else segment({start, fixed}, {start + length, fixed});
        for (int i = 0; i <= n; ++i) {
            const int at = start + (i * length) / n;
            if (vertical) segment({fixed, at}, {fixed + tick, at});
            else segment({at, fixed}, {at, fixed + tick});
        }
        const std::vector<DWORD> twos(pts.size() / 2, 2);
        COLORREF fore = 0;
        OleTranslateColor(topTextList->GetForeColor(), image->GetPalette(), &fore);
        {
            GdiObject black(CreatePen(PS_SOLID, 3, 0)), thin(CreatePen(PS_SOLID, 1, fore));
            SelectedObject pen(p, black.Get());
            PolyPolyline(p, pts.data(), twos.data(), DWORD(twos.size()));
            // The thin line of an upright ruler reaches one pixel further down.
            if (vertical) ++pts[1].y;
            ::SelectObject(p, thin.Get());
            PolyPolyline(p, pts.data(), twos.data(), DWORD(twos.size()));
        }

        // The label: l in the unit that the decade names.
        static const struct {
            const char* unit;
            int factor;
        } kUnits[] = {{"mm", 1}, {"cm", 1}, {"cm", 10}, {"m", 1}};
        const int index = e + (cal.unit == plkUnitCm ? 1 : 0);
        const char* unit = index >= 0 && index < 4 ? kUnits[index].unit : "";
        const int factor = index >= 0 && index < 4 ? kUnits[index].factor : 1;
        char text[64];
        std::snprintf(text, sizeof text, "%g %s", double(l * factor), unit);
        std::u16string label = orvo::ToUtf16(text);
        HGDIOBJ oldFont = ::SelectObject(p, topTextList->GetFont());
        SIZE size{};
        GetTextExtentPoint32W(p, label.c_str(), int(label.size()), &size);
        TEXTMETRICW tm{};
        GetTextMetricsW(p, &tm);
        int x = vertical ? fixed : start + length + 5;
        int y = vertical ? start + length + 2 : fixed;
        if (side == 1) x -= size.cx;
        else if (side == 4) y += -1 - tm.tmInternalLeading;
        else if (side == 8) y += 1 - tm.tmAscent;
        const int mode = topTextList->GetBackMode();
        COLORREF back = 0;
        OleTranslateColor(topTextList->GetBackColor(), image->GetPalette(), &back);
        SetBkMode(p, mode == 3 ? OPAQUE : TRANSPARENT);
        SetTextAlign(p, TA_LEFT | TA_TOP);
        const int len = int(label.size());
        if (mode == 1) {
            SetTextColor(p, back);
            TextOutW(p, x + 1, y + 1, label.c_str(), len);
        } else if (mode == 2) {
            SetTextColor(p, back);
            const POINT around[] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}};
            for (POINT o : around) TextOutW(p, x + o.x, y + o.y, label.c_str(), len);
        } else if (mode == 3) {
            SetBkColor(p, back);
        }
        SetTextColor(p, fore);
        TextOutW(p, x, y, label.c_str(), len);
        ::SelectObject(p, oldFont);
        RestoreDC(p, saved);
    }
}

}  // namespace kivra
