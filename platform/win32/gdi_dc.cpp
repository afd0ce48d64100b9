// Device contexts: creation, selection, saved states, attributes, device caps
// and the bridge the window layer uses (gdi_internal.h).
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "platform/win32/gdi_emf_internal.h"
#include "platform/win32/gdi_internal.h"
#include "platform/win32/gdi_objects.h"

namespace orvo::gdi {

namespace {
// Guards the LiveDCs map, not the contents of the DCs in it. AddDC and DeleteDC change the map
// under it, IsSelectedAnywhere and ForEachDC read it. It is not recursive, so code that holds it
// must not call any of these four.
std::mutex gLiveMutex;
// Every live DC and its object: DeleteDC takes a DC out of here (under the
// lock) before it frees it, so the pointers hold while the lock is held.
std::map<HDC, DC*>& LiveDCs() {
    // Built on first use, so a DC created while other static objects are still being initialised
    // finds the map ready.
    static std::map<HDC, DC*> s;
    return s;
}

}  // namespace

// The raw pointer is taken before the move because the unique_ptr is empty afterwards. If the
// handle table gives back 0, nothing is listed and the caller gets the 0.
HDC AddDC(std::unique_ptr<DC> d) {
    DC* object = d.get();
    HDC h = DCs().add(std::move(d));
    if (h) {
        std::lock_guard lock(gLiveMutex);
        LiveDCs()[h] = object;
    }
    return h;
}

namespace {
bool StateHas(const DCState& s, HGDIOBJ h) {
    return s.bitmap == h || s.pen == h || s.brush == h || s.font == h || s.palette == h;
}

// Null when there is no application object or it is a plain QCoreApplication; the four functions
// below then answer with fixed defaults, 96 dpi and 1024 x 768.
QScreen* Screen() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
}
}  // namespace

// Frees the selected bitmap for use in another DC. Only the current one needs it: SelectObject and
// RestoreDC clear the mark of a bitmap as it leaves the current state, so bitmaps in saved states
// hold no mark for this DC.
DC::~DC() {
    if (auto* bm = Bitmaps().get(s.bitmap); bm && bm->selectedIn) bm->selectedIn = 0;
}

// Bitmaps are answered from their selectedIn mark, other objects by searching the current and
// saved states of the live DCs. A bitmap that is only in a saved state does not count as selected.
// recorderLive is written only when the result is false; on true it keeps whatever the caller put
// there.
bool IsSelectedAnywhere(HGDIOBJ h, bool* recorderLive) {
    const bool bitmap = HandleKindOf(h) == HandleKind::Bitmap;
    bool selected = false;
    if (bitmap) {
        Bitmap* bm = Bitmaps().get(h);
        // The mark alone is not enough: it counts only while the DC it names can still be looked
        // up.
        selected = bm && bm->selectedIn && DCs().get(bm->selectedIn);
        if (selected || !recorderLive) return selected;
    }
    bool recording = false;
    std::lock_guard lock(gLiveMutex);
    for (const auto& [hdc, d] : LiveDCs()) {
        recording = recording || d->rec != nullptr;
        // An unselected bitmap goes through the loop only to learn whether some DC is recording.
        if (bitmap) continue;
        if (StateHas(d->s, h)) return true;
        for (auto& st : d->saved)
            if (StateHas(st, h)) return true;
    }
    if (recorderLive) *recorderLive = recording;
    return false;
}

void ForEachDC(const std::function<void(DC&)>& fn) {
    std::vector<HDC> all;
    {
        // Only handles are copied under the lock, and fn runs without it, so fn may create or
        // delete DCs. Each handle is looked up again before the call, which skips a DC deleted by
        // an earlier fn; DCs added meanwhile are not visited.
        std::lock_guard lock(gLiveMutex);
        all.reserve(LiveDCs().size());
        for (const auto& entry : LiveDCs()) all.push_back(entry.first);
    }
    for (HDC h : all)
        if (DC* d = DCs().get(h)) fn(*d);
}

int ScreenDpiX() {
    QScreen* s = Screen();
    // Adding 0.5 before the cut to int rounds to the nearest: 95.6 becomes 96. The result must
    // stay above zero because GetDeviceCaps divides by it and the mapping extents are made from
    // it.
    int v = s ? int(s->logicalDotsPerInchX() + 0.5) : 96;
    return v > 0 ? v : 96;
}
int ScreenDpiY() {
    QScreen* s = Screen();
    int v = s ? int(s->logicalDotsPerInchY() + 0.5) : 96;
    return v > 0 ? v : 96;
}
int ScreenWidth() {
    QScreen* s = Screen();
    return s && s->geometry().width() > 0 ? s->geometry().width() : 1024;
}
int ScreenHeight() {
    QScreen* s = Screen();
    return s && s->geometry().height() > 0 ? s->geometry().height() : 768;
}

// ---- Mapping --------------------------------------------------------------

namespace {
// Takes a point through one mapping: off the window origin, scaled by viewport over window extent,
// onto the viewport origin. With window extents 100, 100, viewport extents 96, -96 and zero
// origins, (50, 50) becomes (48, -48). Window extents must not be zero outside MM_TEXT.
void Apply(const Mapping& m, double& x, double& y) {
    if (m.mode == MM_TEXT) {
        x = x - m.wOrg.x + m.vOrg.x;
        y = y - m.wOrg.y + m.vOrg.y;
        return;
    }
    x = (x - m.wOrg.x) * double(m.vExt.cx) / double(m.wExt.cx) + m.vOrg.x;
    y = (y - m.wOrg.y) * double(m.vExt.cy) / double(m.wExt.cy) + m.vOrg.y;
}
// Undoes Apply by taking its steps in reverse, so here the viewport extents are the divisors and
// must not be zero. SetExt refuses zeros and FixIsotropic turns a rounded 0 into 1 to keep that
// true.
void Invert(const Mapping& m, double& x, double& y) {
    if (m.mode == MM_TEXT) {
        x = x - m.vOrg.x + m.wOrg.x;
        y = y - m.vOrg.y + m.wOrg.y;
        return;
    }
    x = (x - m.vOrg.x) * double(m.wExt.cx) / double(m.vExt.cx) + m.wOrg.x;
    y = (y - m.vOrg.y) * double(m.wExt.cy) / double(m.vExt.cy) + m.wOrg.y;
}
// Gives the size of the scale without its sign, since the metric and English modes have a negative
// y extent and pen widths need a positive factor.
double ScaleOf(const Mapping& m, bool xAxis) {
    if (m.mode == MM_TEXT) return 1.0;
    return xAxis ? std::abs(double(m.vExt.cx) / m.wExt.cx) : std::abs(double(m.vExt.cy) / m.wExt.cy);
}
// Rounds halves away from zero: 7 * 1 / 2 gives 4 and -7 * 1 / 2 gives -4. The product is formed
// in double so that it cannot overflow a LONG.
LONG MulDivRound(LONG a, LONG b, LONG c) {
    if (c == 0) return 0;
    double v = double(a) * double(b) / double(c);
    return LONG(v < 0 ? v - 0.5 : v + 0.5);
}
}  // namespace

// The last frame in play is the innermost, the one ActiveMapping hands out, so points pass the
// frames from back to front and the DC's own mapping last. Within a frame the inner mapping comes
// before the scale and offset.
void LogicalToDevice(const DC& dc, double& x, double& y) {
    for (auto it = dc.play.rbegin(); it != dc.play.rend(); ++it) {
        Apply(it->inner, x, y);
        x = x * it->sx + it->dx;
        y = y * it->sy + it->dy;
    }
    Apply(dc.s.map, x, y);
}

// The exact reverse of LogicalToDevice: the DC's own mapping is undone first, then the frames from
// front to back, each losing its offset and scale before its inner mapping. A change to the order
// in one must be made in the other.
void DeviceToLogical(const DC& dc, double& x, double& y) {
    Invert(dc.s.map, x, y);
    for (const auto& f : dc.play) {
        x = (x - f.dx) / f.sx;
        y = (y - f.dy) / f.sy;
        Invert(f.inner, x, y);
    }
}

POINT ToDevice(const DC& dc, LONG x, LONG y) {
    // Results are kept inside ±2^30 so later arithmetic cannot overflow.
    auto fit = [](double v) {
        constexpr double kMax = double(1 << 30);
        // Halves round upwards, not away from zero: 2.5 gives 3 and -2.5 gives -2. Moving a figure
        // by whole pixels therefore never changes its rounding, also across zero.
        return LONG(std::clamp(std::floor(v + 0.5), -kMax, kMax));
    };
    // Shortcut for a plain shift, which gives the same result as the long way. The sum is done in
    // double, so large origins cannot overflow before fit clamps it.
    if (dc.play.empty() && dc.s.map.mode == MM_TEXT)
        return {fit(double(x) - dc.s.map.wOrg.x + dc.s.map.vOrg.x), fit(double(y) - dc.s.map.wOrg.y + dc.s.map.vOrg.y)};
    double fx = x, fy = y;
    LogicalToDevice(dc, fx, fy);
    return {fit(fx), fit(fy)};
}

// Multiplies the scales of the DC's mapping and of each play frame. Origins and offsets have no
// part in it, and the order of the factors does not matter, unlike in LogicalToDevice.
double DeviceScaleX(const DC& dc) {
    double s = ScaleOf(dc.s.map, true);
    for (auto& f : dc.play) s *= std::abs(f.sx) * ScaleOf(f.inner, true);
    return s;
}
double DeviceScaleY(const DC& dc) {
    double s = ScaleOf(dc.s.map, false);
    for (auto& f : dc.play) s *= std::abs(f.sy) * ScaleOf(f.inner, false);
    return s;
}

// GDI keeps isotropic units square by shrinking the viewport extent of the
// axis that would be larger, keeping its sign.
void FixIsotropic(Mapping& m) {
    if (m.mode != MM_ISOTROPIC) return;
    // Compares the two scales vExt / wExt by cross-multiplying, which needs no division. With
    // window extents 100, 100 and viewport extents 300, 200, ax is 30000 and ay 20000, so the x
    // extent shrinks to 200 and both axes scale by 2.
    double ax = std::abs(double(m.vExt.cx)) * std::abs(double(m.wExt.cy));
    double ay = std::abs(double(m.vExt.cy)) * std::abs(double(m.wExt.cx));
    if (ax > ay) {
        LONG v = MulDivRound(std::abs(m.vExt.cy), std::abs(m.wExt.cx), std::abs(m.wExt.cy));
        // An extent of 0 would make Invert divide by zero, so the smallest is 1.
        if (v == 0) v = 1;
        m.vExt.cx = m.vExt.cx < 0 ? -v : v;
    } else if (ay > ax) {
        LONG v = MulDivRound(std::abs(m.vExt.cx), std::abs(m.wExt.cy), std::abs(m.wExt.cx));
        if (v == 0) v = 1;
        m.vExt.cy = m.vExt.cy < 0 ? -v : v;
    }
}

// Sets the mode and its extents but leaves both origins alone. In the fixed modes the window
// extent is the number of units in an inch and the viewport extent the pixels in an inch, so at 96
// dpi 254 units of MM_LOMETRIC cover 96 pixels. The negative y extent makes y grow upwards.
void SetMapModeDefaults(Mapping& m, int mode) {
    m.mode = mode;
    int dx = ScreenDpiX(), dy = ScreenDpiY();
    switch (mode) {
    case MM_TEXT:
        m.wExt = {1, 1};
        // Apply and Invert skip the extents in MM_TEXT; these values are what the extent getters
        // report and what a later switch to MM_ANISOTROPIC starts from.
        m.vExt = {1, 1};
        break;
    case MM_LOMETRIC:
        m.wExt = {254, 254};
        m.vExt = {dx, -dy};
        break;
    case MM_HIMETRIC:
        m.wExt = {2540, 2540};
        m.vExt = {dx, -dy};
        break;
    case MM_LOENGLISH:
        m.wExt = {100, 100};
        m.vExt = {dx, -dy};
        break;
    case MM_HIENGLISH:
        m.wExt = {1000, 1000};
        m.vExt = {dx, -dy};
        break;
    case MM_TWIPS:
        m.wExt = {1440, 1440};
        m.vExt = {dx, -dy};
        break;
    case MM_ISOTROPIC:
        m.wExt = {254, 254};
        m.vExt = {dx, -dy};
        // Needed when the screen's horizontal and vertical dpi differ, as the extents above would
        // then give units that are not square.
        FixIsotropic(m);
        break;
    default: break;  // MM_ANISOTROPIC keeps the extents it had
    }
}

// While frames are being played, the mapping calls below read and change the innermost frame's
// mapping and leave the DC's own untouched.
Mapping& ActiveMapping(DC& dc) { return dc.play.empty() ? dc.s.map : dc.play.back().inner; }

}  // namespace orvo::gdi

using namespace orvo;
using namespace orvo::gdi;

// ---- Creation -------------------------------------------------------------

HDC CreateCompatibleDC(HDC ref) {
    // The reference DC is only checked for being valid; nothing is copied from it, and 0 is
    // accepted.
    if (ref && !DCs().get(ref)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    auto d = std::make_unique<DC>();
    d->kind = DCKind::Memory;
    InitDCState(d->s);
    // Stored directly, without the selectedIn mark that SelectObject puts on bitmaps that are not
    // stock objects.
    d->s.bitmap = DefaultBitmap();
    return AddDC(std::move(d));
}

BOOL DeleteDC(HDC dc) {
    if (!DCs().get(dc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        // The entry must go before the object does, because IsSelectedAnywhere follows the stored
        // pointers under this lock. The lock ends with the block, so destroy runs without it.
        std::lock_guard lock(gLiveMutex);
        LiveDCs().erase(dc);
    }
    ForgetDCLookups();
    return DCs().destroy(dc);
}

HDC orvo::CreateScreenDC() {
    auto d = std::make_unique<DC>();
    d->kind = DCKind::Screen;
    InitDCState(d->s);
    return AddDC(std::move(d));
}

HDC orvo::CreateDCOnImage(QImage* target) {
    auto d = std::make_unique<DC>();
    d->kind = DCKind::Image;
    InitDCState(d->s);
    // The DC keeps only the pointer and does not own the image. The caller must keep it alive
    // until the DC is deleted or SetDCImage puts another in its place.
    d->image = target;
    return AddDC(std::move(d));
}

BOOL orvo::SetDCImage(HDC dc, QImage* target) {
    DC* d = GetDCObj(dc);
    if (!d || d->kind != DCKind::Image) return FALSE;
    d->image = target;
    return TRUE;
}

QImage* orvo::GetDCImage(HDC dc) {
    DC* d = DCs().get(dc);
    return d ? d->image : nullptr;
}

BOOL orvo::SetDCWindow(HDC dc, HWND window) {
    DC* d = GetDCObj(dc);
    if (!d) return FALSE;
    d->window = window;
    return TRUE;
}

HWND orvo::GetDCWindow(HDC dc) {
    DC* d = DCs().get(dc);
    return d ? d->window : 0;
}

BOOL orvo::SetDCBaseClip(HDC dc, const QRegion& clip) {
    DC* d = GetDCObj(dc);
    if (!d) return FALSE;
    // Lives in the DC and not in its DCState, so RestoreDC and ResetDCState leave it in place. The
    // window, the image and both hooks behave the same way.
    d->baseClip = clip;
    return TRUE;
}

BOOL orvo::SetDCChangeHook(HDC dc, std::function<void(const RECT&)> hook) {
    DC* d = GetDCObj(dc);
    if (!d) return FALSE;
    d->hook = std::move(hook);
    return TRUE;
}

BOOL orvo::SetDCPixelsHook(HDC dc, std::function<void(const QRegion&, bool)> hook) {
    DC* d = GetDCObj(dc);
    if (!d) return FALSE;
    d->beforePixels = std::move(hook);
    return TRUE;
}

BOOL orvo::ResetDCState(HDC dc) {
    DC* d = GetDCObj(dc);
    if (!d) return FALSE;
    // The bitmap stays because its selectedIn mark may still name this DC; resetting it would
    // leave the mark and the state in disagreement. Saved states and play frames are dropped.
    HBITMAP keep = d->s.bitmap;
    InitDCState(d->s);
    d->s.bitmap = keep;
    d->saved.clear();
    d->play.clear();
    return TRUE;
}

// ---- Selection ------------------------------------------------------------

HGDIOBJ SelectObject(HDC dc, HGDIOBJ h) {
    // Returns the object that was selected before, or 0 on failure. Regions differ: they become
    // the clip and the result is SelectClipRgn's code.
    DC* d = GetDCObj(dc);
    if (!d) return 0;
    HGDIOBJ old = 0;
    switch (HandleKindOf(h)) {
    case HandleKind::Bitmap: {
        Bitmap* bm = Bitmaps().get(h);
        if (!bm || d->kind != DCKind::Memory) return 0;
        // Must come before the test below, which would find the bitmap marked as in use by this
        // very DC and refuse it.
        if (h == d->s.bitmap) return h;
        // A bitmap lives in one DC at a time.
        if (bm->selectedIn && DCs().get(bm->selectedIn) && !IsStockObject(h)) return 0;
        old = d->s.bitmap;
        // The old bitmap gives up its mark so that other DCs can take it. Stock bitmaps are never
        // marked, which lets any number of DCs hold one at once.
        if (Bitmap* ob = Bitmaps().get(old)) ob->selectedIn = 0;
        if (!IsStockObject(h)) bm->selectedIn = dc;
        d->s.bitmap = h;
        // Returns before the recording step at the end, so a bitmap selection leaves no record.
        return old;
    }
    case HandleKind::Pen:
        if (!Pens().get(h)) return 0;
        old = d->s.pen;
        d->s.pen = h;
        break;
    case HandleKind::Brush:
        if (!Brushes().get(h)) return 0;
        old = d->s.brush;
        d->s.brush = h;
        break;
    case HandleKind::Font:
        if (!Fonts().get(h)) return 0;
        old = d->s.font;
        d->s.font = h;
        break;
    case HandleKind::Region:
        if (!Regions().get(h)) return 0;
        return HGDIOBJ(SelectClipRgn(dc, h));
    default: SetLastError(ERROR_INVALID_HANDLE); return 0;
    }
    if (d->rec) {
        // An index of 0 means there is nothing to refer to, and no record is written.
        if (DWORD idx = d->rec->indexFor(h)) d->rec->add(EMR_SELECTOBJECT, {int32_t(idx)});
    }
    return old;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
    DC* d = GetDCObj(dc);
    if (!d) return 0;
    switch (type) {
    case OBJ_PEN: return d->s.pen;
    case OBJ_BRUSH: return d->s.brush;
    case OBJ_FONT: return d->s.font;
    case OBJ_BITMAP: return d->s.bitmap;
    case OBJ_PAL: return d->s.palette;
    default: return 0;
    }
}

int SaveDC(HDC dc) {
    DC* d = GetDCObj(dc);
    if (!d) return 0;
    // Copies the whole state and returns the new depth, so the first save returns 1. RestoreDC
    // takes that number as a level.
    d->saved.push_back(d->s);
    if (d->rec) d->rec->add(EMR_SAVEDC, {});
    return int(d->saved.size());
}

BOOL RestoreDC(HDC dc, int level) {
    DC* d = GetDCObj(dc);
    if (!d) return FALSE;
    int n = int(d->saved.size());
    // With three saves, level -1 gives index 2 and level 1 gives index 0. Level 0 gives -1 and is
    // refused by the range test.
    int index = level < 0 ? n + level : level - 1;  // -1 = the latest
    if (index < 0 || index >= n) return FALSE;
    // Recorded relative to the top of the stack: with three saves, level 2 is written as 2 - 3 - 1
    // = -2, which names the same index 1.
    if (d->rec) d->rec->add(EMR_RESTOREDC, {level < 0 ? level : level - n - 1});
    // Copied first because the resize destroys this entry along with all later saves.
    DCState st = d->saved[size_t(index)];
    d->saved.resize(size_t(index));
    // Objects deleted since the save fall back to the current ones.
    if (!Pens().get(st.pen)) st.pen = d->s.pen;
    if (!Brushes().get(st.brush)) st.brush = d->s.brush;
    if (!Fonts().get(st.font)) st.font = d->s.font;
    if (!Palettes().get(st.palette)) st.palette = d->s.palette;
    if (st.bitmap != d->s.bitmap) {
        Bitmap* nb = Bitmaps().get(st.bitmap);
        // SelectObject freed the saved bitmap when it was replaced, so another DC may hold it by
        // now. In that case, or when it has been deleted, the current bitmap stays selected.
        bool busy = nb && nb->selectedIn && nb->selectedIn != dc && DCs().get(nb->selectedIn);
        if (!nb || busy) {
            st.bitmap = d->s.bitmap;
        } else {
            if (Bitmap* ob = Bitmaps().get(d->s.bitmap)) ob->selectedIn = 0;
            if (!IsStockObject(st.bitmap)) nb->selectedIn = dc;
        }
    }
    d->s = st;
    return TRUE;
}

int GetDeviceCaps(HDC dc, int index) {
    DC* d = GetDCObj(dc);
    if (!d) return 0;
    // Every DC here describes the screen, as memory and window DCs do on Windows.
    int w = ScreenWidth(), h = ScreenHeight();
    switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZRES: return w;
    case VERTRES: return h;
    // Millimetres from pixels and dpi, rounded: 1920 pixels at 96 dpi give 508.
    case HORZSIZE: return int(w * 25.4 / ScreenDpiX() + 0.5);
    case VERTSIZE: return int(h * 25.4 / ScreenDpiY() + 0.5);
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case NUMBRUSHES:
    case NUMPENS: return -1;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case LOGPIXELSX: return ScreenDpiX();
    case LOGPIXELSY: return ScreenDpiY();
    case SIZEPALETTE:
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    default: return 0;
    }
}

// ---- Attributes -----------------------------------------------------------

#define ORVO_DC_ATTR(Type, Set, Get, field, emr, valid)        \
    Type Set(HDC dc, Type v) {                                 \
        DC* d = GetDCObj(dc);                                  \
        if (!d || !(valid)) return 0;                          \
        Type old = d->s.field;                                 \
        d->s.field = v;                                        \
        if (d->rec && (emr)) d->rec->add((emr), {int32_t(v)}); \
        return old;                                            \
    }                                                          \
    Type Get(HDC dc) {                                         \
        DC* d = GetDCObj(dc);                                  \
        return d ? d->s.field : 0;                             \
    }

// The last argument is a condition on the new value v. A refused value changes nothing, is not
// recorded and returns 0; a bad handle returns 0 as well, which for the two colours is also black.
ORVO_DC_ATTR(COLORREF, SetBkColor, GetBkColor, bkColor, EMR_SETBKCOLOR, true)
ORVO_DC_ATTR(COLORREF, SetTextColor, GetTextColor, textColor, EMR_SETTEXTCOLOR, true)
ORVO_DC_ATTR(int, SetBkMode, GetBkMode, bkMode, EMR_SETBKMODE, v == TRANSPARENT || v == OPAQUE)
ORVO_DC_ATTR(int, SetROP2, GetROP2, rop2, EMR_SETROP2, v >= R2_BLACK && v <= R2_WHITE)
ORVO_DC_ATTR(int, SetPolyFillMode, GetPolyFillMode, fillMode, EMR_SETPOLYFILLMODE, v == ALTERNATE || v == WINDING)
ORVO_DC_ATTR(int, SetStretchBltMode, GetStretchBltMode, stretchMode, EMR_SETSTRETCHBLTMODE, v >= 1 && v <= 4)
ORVO_DC_ATTR(UINT, SetTextAlign, GetTextAlign, textAlign, EMR_SETTEXTALIGN, true)
#undef ORVO_DC_ATTR

COLORREF SetDCPenColor(HDC dc, COLORREF c) {
    // The colour takes effect only while the stock DC_PEN is selected. The change is not recorded,
    // and failure is CLR_INVALID, so it can be told from black.
    DC* d = GetDCObj(dc);
    if (!d) return CLR_INVALID;
    COLORREF old = d->s.dcPenColor;
    d->s.dcPenColor = c;
    return old;
}

COLORREF SetDCBrushColor(HDC dc, COLORREF c) {
    DC* d = GetDCObj(dc);
    if (!d) return CLR_INVALID;
    COLORREF old = d->s.dcBrushColor;
    d->s.dcBrushColor = c;
    return old;
}

BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* old) {
    DC* d = GetDCObj(dc);
    if (!d) return FALSE;
    if (old) *old = d->s.brushOrg;
    d->s.brushOrg = {x, y};
    if (d->rec) d->rec->add(EMR_SETBRUSHORGEX, {x, y});
    return TRUE;
}

BOOL GetBrushOrgEx(HDC dc, POINT* org) {
    DC* d = GetDCObj(dc);
    if (!d || !org) return FALSE;
    *org = d->s.brushOrg;
    return TRUE;
}

// ---- Mapping calls --------------------------------------------------------

int SetMapMode(HDC dc, int mode) {
    DC* d = GetDCObj(dc);
    if (!d || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
    Mapping& m = ActiveMapping(*d);
    int old = m.mode;
    // Setting the mode already in force keeps the extents the caller chose, yet it is still
    // recorded.
    if (mode != old) SetMapModeDefaults(m, mode);
    if (d->rec) d->rec->add(EMR_SETMAPMODE, {mode});
    return old;
}

int GetMapMode(HDC dc) {
    DC* d = GetDCObj(dc);
    return d ? ActiveMapping(*d).mode : 0;
}

namespace {
// Shared by the four origin calls; field picks the window or viewport origin. An offset is
// recorded as the resulting origin, not as a shift: offsetting an origin of 10 by 5 records 15.
BOOL SetPoint(HDC dc, POINT Mapping::*field, int x, int y, POINT* old, DWORD emr, bool offset) {
    DC* d = GetDCObj(dc);
    if (!d) return FALSE;
    Mapping& m = ActiveMapping(*d);
    if (old) *old = m.*field;
    if (offset) {
        x += (m.*field).x;
        y += (m.*field).y;
    }
    m.*field = {x, y};
    if (d->rec) d->rec->add(emr, {x, y});
    return TRUE;
}
BOOL SetExt(HDC dc, SIZE Mapping::*field, int x, int y, SIZE* old, DWORD emr) {
    DC* d = GetDCObj(dc);
    if (!d) return FALSE;
    Mapping& m = ActiveMapping(*d);
    if (old) *old = m.*field;
    if (m.mode != MM_ISOTROPIC && m.mode != MM_ANISOTROPIC) return TRUE;  // fixed in other modes
    // Zero extents are refused because Apply and Invert divide by them.
    if (x == 0 || y == 0) return FALSE;
    m.*field = {x, y};
    // This only ever shrinks viewport extents, so in MM_ISOTROPIC the order of calls matters: the
    // window extent belongs before the viewport extent. The record holds the caller's values, not
    // the adjusted ones.
    FixIsotropic(m);
    if (d->rec) d->rec->add(emr, {x, y});
    return TRUE;
}
template <class T>
BOOL GetField(HDC dc, T Mapping::*field, T* out) {
    DC* d = GetDCObj(dc);
    if (!d || !out) return FALSE;
    *out = ActiveMapping(*d).*field;
    return TRUE;
}
}  // namespace

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old) {
    return SetPoint(dc, &Mapping::wOrg, x, y, old, EMR_SETWINDOWORGEX, false);
}
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old) {
    return SetPoint(dc, &Mapping::vOrg, x, y, old, EMR_SETVIEWPORTORGEX, false);
}
BOOL OffsetWindowOrgEx(HDC dc, int x, int y, POINT* old) {
    return SetPoint(dc, &Mapping::wOrg, x, y, old, EMR_SETWINDOWORGEX, true);
}
BOOL OffsetViewportOrgEx(HDC dc, int x, int y, POINT* old) {
    return SetPoint(dc, &Mapping::vOrg, x, y, old, EMR_SETVIEWPORTORGEX, true);
}
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* old) {
    return SetExt(dc, &Mapping::wExt, x, y, old, EMR_SETWINDOWEXTEX);
}
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* old) {
    return SetExt(dc, &Mapping::vExt, x, y, old, EMR_SETVIEWPORTEXTEX);
}
BOOL GetWindowOrgEx(HDC dc, POINT* p) { return GetField(dc, &Mapping::wOrg, p); }
BOOL GetViewportOrgEx(HDC dc, POINT* p) { return GetField(dc, &Mapping::vOrg, p); }
BOOL GetWindowExtEx(HDC dc, SIZE* s) { return GetField(dc, &Mapping::wExt, s); }
BOOL GetViewportExtEx(HDC dc, SIZE* s) { return GetField(dc, &Mapping::vExt, s); }

BOOL LPtoDP(HDC dc, POINT* pts, int n) {
    DC* d = GetDCObj(dc);
    // A count of zero or less succeeds without touching pts, which may then be null.
    if (!d || (n > 0 && !pts)) return FALSE;
    for (int i = 0; i < n; ++i) pts[i] = ToDevice(*d, pts[i].x, pts[i].y);
    return TRUE;
}

BOOL DPtoLP(HDC dc, POINT* pts, int n) {
    DC* d = GetDCObj(dc);
    if (!d || (n > 0 && !pts)) return FALSE;
    for (int i = 0; i < n; ++i) {
        double x = pts[i].x, y = pts[i].y;
        // Rounding means that a trip there and back need not end where it began: with extents of
        // 100 to 96, logical 12 gives device 12 (11.52), which comes back as 13 (12.5).
        DeviceToLogical(*d, x, y);
        constexpr double kMax = double(1 << 30);
        pts[i] = {LONG(std::clamp(std::floor(x + 0.5), -kMax, kMax)),
                  LONG(std::clamp(std::floor(y + 0.5), -kMax, kMax))};
    }
    return TRUE;
}

// ---- QPainter access ------------------------------------------------------

BOOL orvo::PaintOnDC(HDC dc, const std::function<void(QPainter&)>& fn) {
    DC* d = GetDCObj(dc);
    if (!d) return FALSE;
    Canvas cv(*d);
    if (!cv.ok()) return FALSE;
    Surface& sf = cv.surface();
    const QRect box = cv.clipBounds();
    // An empty clip is a success, but fn is not called.
    if (box.isEmpty()) return TRUE;
    // Paint a 32-bit copy of the clip box and write back the pixels that
    // changed, converted to the surface's format.
    QImage img(box.size(), QImage::Format_RGB32);
    for (int y = 0; y < box.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < box.width(); ++x) {
            COLORREF c = sf.toColor(sf.get(box.left() + x, box.top() + y));
            row[x] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
        }
    }
    // A deep copy, kept to tell what fn changed. Untouched pixels are not written back, so they
    // cannot shift in the conversion to RGB and back on a surface with fewer colours.
    QImage before = img.copy();
    {
        // The block ends the painter before the image is read. The translation comes before the
        // clip so that both the clip and fn work in device coordinates, with the clip box's corner
        // landing on the image's (0, 0).
        QPainter p(&img);
        p.translate(-box.left(), -box.top());
        p.setClipRegion(cv.clip());
        fn(p);
    }
    for (int y = 0; y < box.height(); ++y) {
        auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        auto* old = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        for (int x = 0; x < box.width(); ++x)
            if ((row[x] & 0xFFFFFF) != (old[x] & 0xFFFFFF))
                cv.plot(box.left() + x, box.top() + y, sf.fromColor(RGB(qRed(row[x]), qGreen(row[x]), qBlue(row[x]))));
    }
    return TRUE;
}
