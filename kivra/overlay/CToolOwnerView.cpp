// The tool owner's view: mapping, layout, scroll bars, zoom and pan, grid and
// the drawing of the object layers.
#include <algorithm>
#include <cmath>

#include "kivra/pixels/GeometryHelpers.h"
#include "kivra/overlay/CDrawLine.h"
#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CDrawText.h"
#include "kivra/overlay/CHandleHolder.h"
#include "kivra/overlay/CToolOwner.h"
#include "platform/win32/gdi_owner.h"
#include "platform/win32/winuser.h"

namespace {

// A device context of the owner's window with the view mapping, released on scope exit.
class MappedWindowDC {
public:
    explicit MappedWindowDC(CToolOwner* owner) : hwnd_(owner->GetHwnd()) {
        if (hwnd_) dc_ = GetDC(hwnd_);
        else if (owner->HasRenderBounds()) dc_ = CreateCompatibleDC(0);  // drawn without a window
        if (dc_) owner->SetViewMapping(dc_);
    }
    ~MappedWindowDC() {
        if (dc_ && hwnd_) ReleaseDC(hwnd_, dc_);
        else if (dc_) DeleteDC(dc_);
    }
    HDC get() const { return dc_; }

private:
    HWND hwnd_;
    HDC dc_ = 0;
};

// The first grid position worth drawing: lines far left of (or above) the
// image are skipped in one step instead of one by one.
float FirstGridLine(float start, float step) {
    if (start >= -step) return start;
    return start + std::floor(-start / step - 1.0f) * step;
}

RECT ClientRectOf(HWND w) {
    RECT r{0, 0, 0, 0};
    if (w) GetClientRect(w, &r);
    return r;
}

// The isotropic mapping SetViewMapping gives a fresh DC, worked out without
// one: conversions run on every paint and load, and a window DC per call cost
// more than the arithmetic. Same extents, same square-unit fit, same rounding
// as the DC's own conversions, so both ways give the same points.
struct ViewMap {
    POINT wOrg{0, 0}, vOrg{0, 0};
    SIZE wExt{1, 1}, vExt{1, 1};
};

LONG MulDivRounded(LONG a, LONG b, LONG c) {
    double v = double(a) * double(b) / double(c);
    return LONG(v < 0 ? v - 0.5 : v + 0.5);
}

// Units stay square: the viewport extent of the axis that would be larger shrinks, keeping its sign.
void FitIsotropic(ViewMap& m) {
    double ax = std::abs(double(m.vExt.cx)) * std::abs(double(m.wExt.cy));
    double ay = std::abs(double(m.vExt.cy)) * std::abs(double(m.wExt.cx));
    if (ax > ay) {
        LONG v = MulDivRounded(std::abs(m.vExt.cy), std::abs(m.wExt.cx), std::abs(m.wExt.cy));
        if (v == 0) v = 1;
        m.vExt.cx = m.vExt.cx < 0 ? -v : v;
    } else if (ay > ax) {
        LONG v = MulDivRounded(std::abs(m.vExt.cx), std::abs(m.wExt.cy), std::abs(m.wExt.cx));
        if (v == 0) v = 1;
        m.vExt.cy = m.vExt.cy < 0 ? -v : v;
    }
}

// False where the DC way must answer: no DC at all, a window that is gone, or
// an empty client (the DC would keep its viewport extent from the screen's dpi).
bool KnownViewMap(CToolOwner& o, ViewMap& m, const RECT* client = nullptr) {
    const bool thumb = o.GetThumbnailMode();
    const SIZE layout = o.GetImageSize();
    if (HWND w = o.GetHwnd()) {
        RECT c{0, 0, 0, 0};
        if (client) c = *client;  // the caller's fresh read of it
        else if (!GetClientRect(w, &c)) return false;
        const POINT pan = o.GetPan();
        if (thumb || o.GetStretch()) {
            m.wExt = thumb ? SIZE{o.GetImageWidth(), o.GetImageHeight()} : layout;
            m.wOrg = POINT{-pan.x, -pan.y};
            m.vExt = SIZE{c.right - c.left, c.bottom - c.top};
            m.vOrg = POINT{0, 0};
        } else {
            const LONG z = std::max(1, ClampToInt(o.GetZoom() * 1000.0f));
            m.wExt = SIZE{1000, 1000};
            m.wOrg = POINT{0, 0};
            m.vExt = SIZE{z, z};
            m.vOrg = pan;
        }
    } else {
        if (!o.HasRenderBounds()) return false;
        const RECT b = o.GetPaintRect();
        m.wExt = SIZE{std::max(1, thumb ? o.GetImageWidth() : layout.cx),
                      std::max(1, thumb ? o.GetImageHeight() : layout.cy)};
        m.wOrg = POINT{0, 0};
        m.vExt = SIZE{b.right - b.left, b.bottom - b.top};
        m.vOrg = POINT{b.left, b.top};
    }
    if (m.vExt.cx == 0 || m.vExt.cy == 0) return false;
    // A fresh DC refuses a zero window extent and keeps the isotropic mode's default.
    if (m.wExt.cx == 0 || m.wExt.cy == 0) m.wExt = SIZE{254, 254};
    FitIsotropic(m);
    return true;
}

RECT Ordered(POINT a, POINT b) {
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// As the DC rounds: the exact value plus one half, floored, kept inside ±2^30.
LONG RoundMapped(double v) {
    constexpr double kMax = double(1 << 30);
    // Clamped first (the bounds are whole numbers, so floor and clamp commute),
    // then floored by truncation: no call into the maths library per point.
    const double c = std::clamp(v + 0.5, -kMax, kMax);
    const auto t = int64_t(c);
    return LONG(double(t) > c ? t - 1 : t);
}

POINT MapToDevice(const ViewMap& m, POINT p) {
    double x = p.x, y = p.y;
    x = (x - m.wOrg.x) * double(m.vExt.cx) / double(m.wExt.cx) + m.vOrg.x;
    y = (y - m.wOrg.y) * double(m.vExt.cy) / double(m.wExt.cy) + m.vOrg.y;
    return POINT{RoundMapped(x), RoundMapped(y)};
}

POINT MapToLogical(const ViewMap& m, POINT p) {
    double x = p.x, y = p.y;
    x = (x - m.vOrg.x) * double(m.wExt.cx) / double(m.vExt.cx) + m.wOrg.x;
    y = (y - m.vOrg.y) * double(m.wExt.cy) / double(m.vExt.cy) + m.wOrg.y;
    return POINT{RoundMapped(x), RoundMapped(y)};
}

}  // namespace

bool CToolOwner::GetViewExtents(SIZE& windowExt, SIZE& viewportExt) {
    ViewMap m;
    if (!GetHwnd() || !KnownViewMap(*this, m)) return false;
    windowExt = m.wExt;
    viewportExt = m.vExt;
    return true;
}

void CToolOwner::SetViewMapping(HDC dc) {
    HWND w = GetHwnd();
    if (!dc) return;
    if (!w) {
        // Without a window the whole layout is fitted into the bounds it is drawn in.
        if (!HasRenderBounds()) return;
        const RECT& b = renderBounds_;
        SetMapMode(dc, MM_ISOTROPIC);
        SetWindowExtEx(dc, std::max(1, thumbnail_ ? GetImageWidth() : layoutWidth_),
                       std::max(1, thumbnail_ ? GetImageHeight() : layoutHeight_), nullptr);
        SetWindowOrgEx(dc, 0, 0, nullptr);
        SetViewportExtEx(dc, b.right - b.left, b.bottom - b.top, nullptr);
        SetViewportOrgEx(dc, b.left, b.top, nullptr);
        return;
    }
    RECT c = ClientRectOf(w);
    SetMapMode(dc, MM_ISOTROPIC);
    if (thumbnail_ || stretch_) {
        int ww = thumbnail_ ? GetImageWidth() : layoutWidth_;
        int wh = thumbnail_ ? GetImageHeight() : layoutHeight_;
        SetWindowExtEx(dc, ww, wh, nullptr);
        SetWindowOrgEx(dc, -panX_, -panY_, nullptr);
        SetViewportExtEx(dc, c.right - c.left, c.bottom - c.top, nullptr);
        SetViewportOrgEx(dc, 0, 0, nullptr);
    } else {
        // The zoom quantised to 1/1000; at least one unit so the mapping stays defined.
        int z = std::max(1, ClampToInt(zoom_ * 1000.0f));
        SetWindowExtEx(dc, 1000, 1000, nullptr);
        SetWindowOrgEx(dc, 0, 0, nullptr);
        SetViewportExtEx(dc, z, z, nullptr);
        SetViewportOrgEx(dc, panX_, panY_, nullptr);
    }
}

void CToolOwner::SetStretchMapping(HDC dc) {
    HWND w = GetHwnd();
    if (!w && dc) SetViewMapping(dc);
    if (!w || !dc) return;
    SetMapMode(dc, MM_ISOTROPIC);
    if (!thumbnail_) return;
    RECT c = ClientRectOf(w);
    int cw = c.right - c.left, ch = c.bottom - c.top;
    SetWindowExtEx(dc, layoutWidth_, layoutHeight_, nullptr);
    SetViewportExtEx(dc, cw, ch, nullptr);
    float s = GetEffectiveZoom(dc);
    int x = 0, y = 0;
    if (float(cw) > float(layoutWidth_) * s) x = ClampToInt((float(cw) - float(layoutWidth_) * s) / 2.0f / s);
    if (float(ch) > float(layoutHeight_) * s) y = ClampToInt((float(ch) - float(layoutHeight_) * s) / 2.0f / s);
    SetWindowOrgEx(dc, -x, -y, nullptr);
}

float CToolOwner::GetEffectiveZoom(HDC dc) {
    if (!GetHwnd() && !HasRenderBounds()) return 1.0f;
    if (ViewMap m; !dc && KnownViewMap(*this, m)) return float(m.vExt.cx) / float(m.wExt.cx);
    HDC use = dc;
    OwnedDC own;
    if (!use) {
        own.Reset(CreateCompatibleDC(0));
        SetViewMapping(own.Get());
        use = own.Get();
    }
    float z = 1.0f;
    SIZE v{}, wext{};
    if (use && GetMapMode(use) == MM_ISOTROPIC && GetViewportExtEx(use, &v) && GetWindowExtEx(use, &wext) &&
        wext.cx != 0)
        z = float(v.cx) / float(wext.cx);
    return z;
}

void CToolOwner::LogicalToDevicePoint(POINT& p) {
    if (ViewMap m; KnownViewMap(*this, m)) {
        p = MapToDevice(m, p);
        return;
    }
    MappedWindowDC dc(this);
    if (dc.get()) LPtoDP(dc.get(), &p, 1);
}

void CToolOwner::DeviceToLogicalPoint(POINT& p) {
    if (ViewMap m; KnownViewMap(*this, m)) {
        p = MapToLogical(m, p);
        return;
    }
    MappedWindowDC dc(this);
    if (dc.get()) DPtoLP(dc.get(), &p, 1);
}

void CToolOwner::LogicalToDeviceRect(RECT& r) {
    if (ViewMap m; KnownViewMap(*this, m)) {
        r = Ordered(MapToDevice(m, POINT{r.left, r.top}), MapToDevice(m, POINT{r.right, r.bottom}));
        return;
    }
    MappedWindowDC dc(this);
    if (!dc.get()) return;
    POINT pts[2] = {{r.left, r.top}, {r.right, r.bottom}};
    LPtoDP(dc.get(), pts, 2);
    r = Ordered(pts[0], pts[1]);
}

void CToolOwner::DeviceToLogicalRect(RECT& r) {
    if (ViewMap m; KnownViewMap(*this, m)) {
        const POINT a = MapToLogical(m, POINT{r.left, r.top}), b = MapToLogical(m, POINT{r.right, r.bottom});
        r = RECT{a.x, a.y, b.x, b.y};
        return;
    }
    MappedWindowDC dc(this);
    if (!dc.get()) return;
    POINT pts[2] = {{r.left, r.top}, {r.right, r.bottom}};
    DPtoLP(dc.get(), pts, 2);
    r = RECT{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
}

void CToolOwner::UpdateLayout() {
    HWND w = GetHwnd();
    if (!w) return;
    RECT c = ClientRectOf(w);
    if (stretch_ || thumbnail_) {
        float s;
        if (ViewMap m; KnownViewMap(*this, m, &c)) {
            s = float(m.vExt.cx) / float(m.wExt.cx);
        } else {
            MappedWindowDC dc(this);
            s = GetEffectiveZoom(dc.get());
        }
        if (s <= 0.0f) return;
        float W = float(thumbnail_ ? GetImageWidth() : layoutWidth_);
        float H = float(thumbnail_ ? GetImageHeight() : layoutHeight_);
        float cw = float(c.right - c.left), ch = float(c.bottom - c.top);
        panX_ = W * s < cw ? ClampToInt((cw - W * s) / 2.0f / s) : 0;
        panY_ = H * s < ch ? ClampToInt((ch - H * s) / 2.0f / s) : 0;
        return;
    }
    if (panOutside_) return;
    RECT lc = c;
    DeviceToLogicalRect(lc);
    auto fit = [this](int lw, int W, int p) {
        if (lw > W) return ClampToInt(float((lw - W) / 2) * zoom_);
        if (float(lw) - float(p) / zoom_ > float(W)) return ClampToInt(float(lw - W) * zoom_);
        if (p > 0) return 0;
        return p;
    };
    panX_ = fit(lc.right - lc.left, layoutWidth_, panX_);
    panY_ = fit(lc.bottom - lc.top, layoutHeight_, panY_);
}

void CToolOwner::UpdateScrollBars() {
    HWND w = GetHwnd();
    if (!w) return;
    if (stretch_ || !scrollBars_) {
        ShowScrollBar(w, SB_BOTH, FALSE);
        return;
    }
    RECT c = ClientRectOf(w);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_POS | SIF_PAGE | SIF_RANGE;
    si.nMin = 0;
    si.nMax = ClampToInt(float(layoutHeight_) * zoom_) - 1;
    si.nPage = UINT(std::max<LONG>(0, c.bottom - c.top));
    si.nPos = -panY_;
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    si.nMax = ClampToInt(float(layoutWidth_) * zoom_) - 1;
    si.nPage = UINT(std::max<LONG>(0, c.right - c.left));
    si.nPos = -panX_;
    SetScrollInfo(w, SB_HORZ, &si, TRUE);
}

POINT CToolOwner::GetCentreOffset() {
    HWND w = GetHwnd();
    if (!w) return POINT{0, 0};
    RECT c = ClientRectOf(w);
    return POINT{(c.left + c.right) / 2 - panX_, (c.top + c.bottom) / 2 - panY_};
}

POINT CToolOwner::GetClientCentre() {
    HWND w = GetHwnd();
    if (!w) return POINT{0, 0};
    RECT c = ClientRectOf(w);
    POINT p{(c.left + c.right) / 2, (c.top + c.bottom) / 2};
    DeviceToLogicalPoint(p);
    return p;
}

RECT CToolOwner::GetPaintRect() {
    // Read every time, so the rectangle always follows the client area.
    HWND w = GetHwnd();
    if (!w) return renderBounds_;
    paintRect_ = ClientRectOf(w);
    return paintRect_;
}

void CToolOwner::SetImageSize(int width, int height) {
    layoutWidth_ = width;
    layoutHeight_ = height;
    UpdateLayout();
    UpdateScrollBars();
}

void CToolOwner::SetZoom(float z) {
    if (!(z > 0.0f) || z == zoom_) return;
    float cx, cy;
    if (stretch_ || thumbnail_) {
        // Fitted modes keep a logical pan and their own scale: ask the mapping
        // which image point is at the client centre.
        POINT c = GetClientCentre();
        cx = float(c.x), cy = float(c.y);
    } else {
        POINT o = GetCentreOffset();
        cx = float(o.x) / zoom_, cy = float(o.y) / zoom_;
    }
    stretch_ = 0;
    zoom_ = z;
    UpdateLayout();
    UpdateScrollBars();
    CentreOnOffset(POINT{ClampToInt(cx * z), ClampToInt(cy * z)}, false);  // any zoom a client sets
    Invalidate(false);
    FireZoomChanged();
}

void CToolOwner::PanBy(int dx, int dy, bool notify) {
    if (!GetHwnd()) return;
    int oldX = panX_, oldY = panY_;
    panX_ += dx;
    panY_ += dy;
    UpdateLayout();
    if (panX_ == oldX && panY_ == oldY) return;
    Invalidate(false);
    UpdateScrollBars();
    if (notify) FirePanChanged();
}

void CToolOwner::CentreOn(POINT p, bool notify) {
    POINT o = GetCentreOffset();
    PanBy(o.x - ClampToInt(float(p.x) * zoom_), o.y - ClampToInt(float(p.y) * zoom_), notify);
}

void CToolOwner::CentreOnOffset(POINT p, bool notify) {
    POINT o = GetCentreOffset();
    PanBy(o.x - p.x, o.y - p.y, notify);
}

void CToolOwner::DrawGrid(HDC dc) {
    const float W = float(layoutWidth_), H = float(layoutHeight_);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    GdiObject pen(CreatePen(PS_DOT, 1, gridColor_));
    SelectedObject usePen(dc, pen.Get());
    // Calibrated values are in units; a scale is units per pixel, so divide by it.
    float sx = gridCalibrated_ && calibration_.scaleX != 0.0f ? 1.0f / calibration_.scaleX : 1.0f;
    float sy = gridCalibrated_ && calibration_.scaleY != 0.0f ? 1.0f / calibration_.scaleY : 1.0f;
    float x0 = gridOffsetX_ * sx, stepX = (gridCellW_ + gridGapW_) * sx, secondX = gridCellW_ * sx;
    float y0 = gridOffsetY_ * sy, stepY = (gridCellH_ + gridGapH_) * sy, secondY = gridCellH_ * sy;
    // Only the lines that can reach the clip are walked: a client may make the
    // layout huge, and a float counter stops growing once its step is below
    // its precision. Line k lies at first + k * step.
    RECT clip{0, 0, 0, 0};
    const bool clipped = GetClipBox(dc, &clip) != ERROR;
    auto lines = [&](bool across, float first, float step, float second, bool gap, float end, double lo, double hi,
                     auto&& draw) {
        if (!(step >= 2.0f) || !std::isfinite(step) || !std::isfinite(first)) return;
        if (clipped) {
            lo -= 1.0 + std::max(0.0f, second);  // the clip box is rounded to logical units
            hi += 1.0;
        } else {
            lo = first, hi = end;
        }
        // Lines less than half a device pixel apart fall on the same pixels: a
        // huge layout drawn small gets about two lines a pixel, not every one.
        const double top = std::min<double>(hi, end);
        POINT ends[2] = {{ClampToInt(float(lo)), ClampToInt(float(lo))},
                         {ClampToInt(float(top)), ClampToInt(float(top))}};
        LPtoDP(dc, ends, 2);
        const double pixels = std::abs(double(across ? ends[1].x - ends[0].x : ends[1].y - ends[0].y)) + 1.0;
        const double wanted = (top - lo) / step;
        const double stride = wanted > 2.0 * pixels ? std::ceil(wanted / (2.0 * pixels)) : 1.0;
        const double k0 = std::max(0.0, std::floor((lo - first) / step));
        for (double k = k0;; k += stride) {
            const double at = double(first) + k * step;
            if (at >= end || at > hi) break;
            if (at > -1.0) draw(int(at));
            if (gap) {
                const double at2 = std::trunc(at + second);
                if (at2 >= 0.0 && at2 < end) draw(int(at2));
            }
        }
    };
    lines(true, FirstGridLine(x0, stepX), stepX, secondX, gridGapW_ != 0.0f, W, clip.left, clip.right, [&](int x) {
        MoveToEx(dc, x, 0, nullptr);
        LineTo(dc, x, layoutHeight_);
    });
    lines(false, FirstGridLine(y0, stepY), stepY, secondY, gridGapH_ != 0.0f, H, clip.top, clip.bottom, [&](int y) {
        MoveToEx(dc, 0, y, nullptr);
        LineTo(dc, layoutWidth_, y);
    });
    SetBkMode(dc, oldMode);
}

namespace {

// How far a line's pixels reach beyond its end points, in device pixels:
// its pen (in logical units) at the mapping's scale, and one more pixel
// each way for rounding.
// unit: (0, 0) and (1000, 1000) in device pixels.
int ReachAt(const POINT* unit, int32_t width) {
    const double scale = std::max(std::abs(unit[1].x - unit[0].x), std::abs(unit[1].y - unit[0].y)) / 1000.0;
    return int(std::ceil(double(std::max(width, 0)) * scale)) + 2;
}

template <class ToDevice>
int PenReach(const ToDevice& toDevice, int32_t width) {
    if (width <= 0) return 2;  // a cosmetic pen: no scale to ask for
    POINT unit[2] = {{0, 0}, {1000, 1000}};
    toDevice(unit, 2);
    return ReachAt(unit, width);
}

// The device box within which a plain line's Draw changes pixels, through
// toDevice(points, n), a DC's or the view's mapping (false: another kind of
// object, or one that strokes nothing).
template <class ToDevice>
bool LineBox(const ToDevice& toDevice, CDrawObj* o, RECT& box) {
    if (o->GetType() != plkToolLine) return false;
    POINT p[2];
    if (!static_cast<CDrawLine*>(o)->GetSegment(p[0], p[1])) return false;
    toDevice(p, 2);
    box = Ordered(p[0], p[1]);
    const int reach = PenReach(toDevice, o->CPenHolder::GetWidth());
    InflateRect(&box, reach, reach);
    return true;
}

// The device boxes of a layer's plain lines for one paint. Their end points go
// through the DC's mapping in one call: hundreds of reference lines, each
// converted on its own, cost more than drawing the few a paint touches.
struct LineBoxes {
    std::vector<char> boxed;  // per object: a plain line, its box below
    std::vector<RECT> box;
    void Build(HDC dc, const CToolOwner::ObjectList& l) {
        boxed.assign(l.size(), 0);
        box.assign(l.size(), RECT{});
        std::vector<POINT> ends;
        ends.reserve(2 * l.size() + 2);
        size_t i = 0;
        for (CDrawObj* o : l) {
            POINT a, b;
            if (o->GetType() == plkToolLine && static_cast<CDrawLine*>(o)->GetSegment(a, b)) {
                boxed[i] = 1;
                ends.push_back(a);
                ends.push_back(b);
            }
            ++i;
        }
        ends.push_back(POINT{0, 0});  // the scale of pen widths
        ends.push_back(POINT{1000, 1000});
        LPtoDP(dc, ends.data(), int(ends.size()));
        const POINT* unit = &ends[ends.size() - 2];
        size_t e = 0;
        i = 0;
        for (CDrawObj* o : l) {
            if (boxed[i]) {
                box[i] = Ordered(ends[e], ends[e + 1]);
                e += 2;
                const int32_t width = o->CPenHolder::GetWidth();
                const int reach = width <= 0 ? 2 : ReachAt(unit, width);
                InflateRect(&box[i], reach, reach);
            }
            ++i;
        }
    }
};

// The update region is the whole client rectangle.
bool WholeViewPending(HWND w, const RECT& client) {
    RECT pending{};
    if (!GetUpdateRect(w, &pending, FALSE) || !EqualRect(&pending, &client)) return false;
    GdiObject region(CreateRectRgn(0, 0, 0, 0));
    return region && GetUpdateRgn(w, region.Get(), FALSE) == SIMPLEREGION;
}

// What a paint on dc may change, in device pixels, widened by one pixel;
// false where drawing must not be skipped (metafiles record everything).
bool PaintBox(HDC dc, RECT& box) {
    const DWORD type = GetObjectType(dc);
    if (type == OBJ_ENHMETADC || type == OBJ_METADC) return false;
    RECT clip{};
    if (GetClipBox(dc, &clip) == ERROR) return false;
    POINT p[2] = {{clip.left, clip.top}, {clip.right, clip.bottom}};
    LPtoDP(dc, p, 2);
    box = Ordered(p[0], p[1]);
    InflateRect(&box, 1, 1);
    return true;
}

}  // namespace

bool CToolOwner::InvalidateLine(CDrawObj* object) {
    HWND w = GetHwnd();
    if (!w || !object || GetThumbnailMode() || IsSelected(object)) return false;
    // A label that shows text paints beyond the line; an empty one paints nothing.
    if (CDrawObj* label = object->GetLabel()) {
        // Only a text object has the text type (cheaper than a cast through the class graph).
        auto* text = label->GetType() == plkToolText ? static_cast<CDrawText*>(label) : nullptr;
        if (!text || !text->GetShownText().empty() || IsSelected(label)) return false;
    }
    if (object->GetType() != plkToolLine) return false;
    RECT client{};
    const bool haveClient = GetClientRect(w, &client) != FALSE;
    RECT box{};
    bool boxed = false;
    if (ViewMap m; haveClient && KnownViewMap(*this, m, &client)) {
        auto toDevice = [&m](POINT* p, int n) {
            for (int i = 0; i < n; ++i) p[i] = MapToDevice(m, p[i]);
        };
        boxed = LineBox(toDevice, object, box);
    } else {
        MappedWindowDC dc(this);
        auto toDevice = [&dc](POINT* p, int n) { LPtoDP(dc.get(), p, n); };
        boxed = dc.get() && LineBox(toDevice, object, box);
    }
    // The whole view already waiting for its paint (lines drawn anew after an
    // emptying): nothing to add.
    auto wholePending = [&] { return haveClient && WholeViewPending(w, client); };
    if (!boxed) return wholePending();
    // A box off the client changes no pixel: nothing to invalidate, and the
    // pending update matters only to whether partial repaints are switched on.
    const bool shows =
        box.left < client.right && client.left < box.right && box.top < client.bottom && client.top < box.bottom;
    if (!shows) {
        if (!useOffscreen_ && !wholePending()) SetUseOffscreen(true);
        return true;
    }
    if (wholePending()) return true;
    // Partial repaints compose in place, as for any object's own area.
    SetUseOffscreen(true);
    const uint64_t before = orvo::UpdateSerial(w);
    InvalidateRect(w, &box, FALSE);
    if (before == linesOnlySerial_) linesOnlySerial_ = orvo::UpdateSerial(w);
    return true;
}

void CToolOwner::DrawObjects(HDC dc, int layer, bool withHandles) {
    // A repaint of a few boxes (a line moved) skips the lines elsewhere:
    // they would not change a pixel inside what the paint may touch.
    // Only plain lines are skipped: without one, the DC's clip need not be asked.
    auto anyLine = [](const ObjectList& l) {
        return std::any_of(l.begin(), l.end(), [](CDrawObj* o) { return o->GetType() == plkToolLine; });
    };
    const bool lines =
        ((layer == 0 || layer == -1) && anyLine(layer0_)) || ((layer == 1 || layer == -1) && anyLine(layer1_));
    RECT paint{};
    const bool bounded = lines && PaintBox(dc, paint);
    LineBoxes boxes;
    auto outside = [&](size_t i) {
        RECT meet{};
        return bounded && boxes.boxed[i] && !IntersectRect(&meet, &boxes.box[i], &paint);
    };
    if (layer == 0 || layer == -1) {
        bool handles = withHandles && GetSelectionVisible();
        if (bounded) boxes.Build(dc, layer0_);
        size_t i = 0;
        for (CDrawObj* o : layer0_) {
            if (outside(i++) && !(handles && IsSelected(o))) continue;
            o->Draw(dc);
            if (!handles || !IsSelected(o)) continue;
            auto* h = dynamic_cast<CHandleHolder*>(o);
            if (!h) continue;
            if (h->IsBeingCreated()) h->DrawCreationHandles(dc, 1);
            else h->DrawHandles(dc, 1);
        }
    }
    if (layer == 1 || layer == -1) {
        if (bounded) boxes.Build(dc, layer1_);
        size_t i = 0;
        for (CDrawObj* o : layer1_)
            if (!outside(i++)) o->Draw(dc);
    }
}
