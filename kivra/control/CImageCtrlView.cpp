// View and tool properties: zoom, pan, stretch, scroll bars, smoothing,
// visibility, the tool table, pen and fill for new objects, probe, wand and
// position marks, the dirty flag; Appearance and MousePointer.
#include "kivra/control/CImageCtrl.h"
#include "kivra/image/CDrawImage.h"
#include "kivra/pixels/GeometryHelpers.h"
#include "kivra/overlay/CDrawObj.h"
#include "platform/win32/windows.h"

namespace kivra {

namespace {

// T is deduced from both parameters, so the value must have exactly the pointed-to type; the
// getters below cast for that reason, as in LONG(WandPrecision). The value is worked out before
// the null test, so a getter's lookup runs even when the answer is E_POINTER.
template <class T>
HRESULT Out(T* out, T value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}

// VARIANT_TRUE is -1. The getters that answer 1 for a set flag do so without this helper.
VARIANT_BOOL Vb(bool on) { return on ? VARIANT_TRUE : VARIANT_FALSE; }

}  // namespace

HRESULT CImageCtrl::get_Zoom(FLOAT* v) { return Out(v, GetZoom()); }

HRESULT CImageCtrl::put_Zoom(FLOAT v) {
    // Written as a negated test so that NaN, which fails every comparison, is turned away along
    // with 0 and negative zooms; these leave the zoom alone and still return S_OK.
    if (!(v > 0.0f) || v == GetZoom()) return S_OK;
    SetZoom(v);  // keeps the centre point, clears Stretch, repaints, fires ZoomChanged
    return S_OK;
}

// The scale really on screen: the stored zoom normally, the one read from the view mapping under
// Stretch, and 1 when stretched without a window, as there is no client area to fit. A null
// pointer is answered with S_OK here, not with E_POINTER as Out does.
HRESULT CImageCtrl::get_ZoomEffective(FLOAT* v) {
    if (!v) return S_OK;
    if (!GetStretch()) {
        *v = GetZoom();
        return S_OK;
    }
    if (!hwnd_) {
        *v = 1.0f;
        return S_OK;
    }
    // The scale is read from a DC carrying the view mapping; a plain window DC has none.
    *v = GetEffectiveZoom(0);
    return S_OK;
}

HRESULT CImageCtrl::get_Stretch(VARIANT_BOOL* v) { return Out(v, Vb(GetStretch())); }

// Only VARIANT_TRUE (-1) switches stretching on; 1 counts as off. The zoom event goes out although
// the stored zoom was not set, because get_ZoomEffective takes its value from another source once
// this flag changes.
HRESULT CImageCtrl::put_Stretch(VARIANT_BOOL v) {
    const bool on = v == VARIANT_TRUE;
    if (on == GetStretch()) return S_OK;
    SetStretch(on);
    UpdateLayout();
    UpdateScrollBars();
    ViewChange();
    FireZoomChanged();
    return S_OK;
}

HRESULT CImageCtrl::get_ScrollBars(VARIANT_BOOL* v) { return Out(v, Vb(GetScrollBars())); }

HRESULT CImageCtrl::put_ScrollBars(VARIANT_BOOL v) {
    const bool on = v == VARIANT_TRUE;
    if (on == GetScrollBars()) return S_OK;
    SetScrollBars(on);
    // Showing or hiding a bar can change the client area, so the bars are settled before the
    // layout is worked out.
    UpdateScrollBars();
    UpdateLayout();
    ViewChange();
    return S_OK;
}

// Gives back the very value that was put: after a put of 1 it reads 1, not -1.
HRESULT CImageCtrl::get_ThumbnailMode(VARIANT_BOOL* v) {
    return Out(v, VARIANT_BOOL(GetThumbnailMode() ? thumbnailValue_ : 0));
}

// Switching on also switches stretching on, through SetStretch and not put_Stretch, so this method
// itself neither lays out, repaints nor fires the zoom event. Switching off leaves Stretch as it
// is.
HRESULT CImageCtrl::put_ThumbnailMode(VARIANT_BOOL v) {
    thumbnailValue_ = v;
    SetThumbnailMode(v != 0);
    if (v != 0) SetStretch(true);
    return S_OK;
}

HRESULT CImageCtrl::get_PanOutside(VARIANT_BOOL* v) { return Out(v, Vb(GetPanOutside())); }
HRESULT CImageCtrl::put_PanOutside(VARIANT_BOOL v) {
    SetPanOutside(v != 0);
    return S_OK;
}

// Takes the image point to bring to the view's origin and stores it as a negative offset in screen
// pixels: at zoom 2, Pan(100, 50) asks for a pan of (-200, -100). The stored zoom is used even
// under Stretch. Without a window the pan is kept, but nothing is laid out.
HRESULT CImageCtrl::Pan(LONG x, LONG y) {
    // Any client's numbers: the pan stays far beyond any screen at most.
    SetPan(ClampFarOffScreen(-double(float(x) * GetZoom())), ClampFarOffScreen(-double(float(y) * GetZoom())));
    if (hwnd_) {
        UpdateLayout();
        UpdateScrollBars();
    }
    ViewChange();
    return S_OK;
}

// The image coordinate at the left edge of the client area, found by mapping client point (0, 0)
// back through the view. It follows pan and zoom, and is 0 without a window.
HRESULT CImageCtrl::get_DibLeft(LONG* v) {
    POINT p{0, 0};
    if (hwnd_) DeviceToLogicalPoint(p);
    return Out(v, LONG(hwnd_ ? p.x : 0));
}

HRESULT CImageCtrl::get_DibTop(LONG* v) {
    POINT p{0, 0};
    if (hwnd_) DeviceToLogicalPoint(p);
    return Out(v, LONG(hwnd_ ? p.y : 0));
}

// Maps the client area's right edge back to image coordinates, so the answer describes the view
// and not the image's own edge. Without a window the image width stands in for it.
HRESULT CImageCtrl::get_DibRight(LONG* v) {
    if (!hwnd_) return Out(v, LONG(GetImageSize().cx));
    RECT c{};
    GetClientRect(hwnd_, &c);
    DeviceToLogicalRect(c);
    return Out(v, LONG(c.right));
}

HRESULT CImageCtrl::get_DibBottom(LONG* v) {
    if (!hwnd_) return Out(v, LONG(GetImageSize().cy));
    RECT c{};
    GetClientRect(hwnd_, &c);
    DeviceToLogicalRect(c);
    return Out(v, LONG(c.bottom));
}

HRESULT CImageCtrl::get_ImageWidth(LONG* v) { return Out(v, LONG(GetImageSize().cx)); }
HRESULT CImageCtrl::get_ImageHeight(LONG* v) { return Out(v, LONG(GetImageSize().cy)); }

// Changes the size the view is laid out for and keeps the other dimension; the image object is not
// asked to resample.
HRESULT CImageCtrl::put_ImageWidth(LONG v) {
    SetImageSize(v, GetImageSize().cy);  // lays out again and updates the scroll bars
    return S_OK;
}

HRESULT CImageCtrl::put_ImageHeight(LONG v) {
    SetImageSize(GetImageSize().cx, v);
    return S_OK;
}

HRESULT CImageCtrl::get_SmoothDisplay(VARIANT_BOOL* v) {
    if (!v) return E_POINTER;
    *v = Vb(!GetNoSmoothing());
    return S_OK;
}

// The stored flag has the opposite sense, so 0 sets it. A repaint is requested only when smoothing
// ends up off; switching it on shows at the next paint.
HRESULT CImageCtrl::put_SmoothDisplay(VARIANT_BOOL v) {
    SetNoSmoothing(v == 0);
    if (GetNoSmoothing()) ViewChange();
    return S_OK;
}

HRESULT CImageCtrl::get_SmoothDisplayOnZoomDown(VARIANT_BOOL* v) {
    if (!v) return E_POINTER;
    *v = Vb(!GetNoSmoothingOnZoomDown());
    return S_OK;
}

HRESULT CImageCtrl::put_SmoothDisplayOnZoomDown(VARIANT_BOOL v) {
    SetNoSmoothingOnZoomDown(v == 0);
    if (GetNoSmoothingOnZoomDown()) ViewChange();
    return S_OK;
}

// Answers 1 when set, not VARIANT_TRUE, so a host should test for non-zero.
HRESULT CImageCtrl::get_ForceOffscreenBitmap(VARIANT_BOOL* v) {
    if (!v) return E_POINTER;
    *v = GetForceOffscreen() ? 1 : 0;
    return S_OK;
}

HRESULT CImageCtrl::put_ForceOffscreenBitmap(VARIANT_BOOL v) {
    SetForceOffscreen(v != 0);
    return S_OK;
}

HRESULT CImageCtrl::get_ObjectsVisible(VARIANT_BOOL* v) {
    if (!v) return E_POINTER;
    *v = Vb(ObjectsVisible != 0);
    return S_OK;
}

HRESULT CImageCtrl::put_ObjectsVisible(VARIANT_BOOL v) {
    // Reduced to 0 or 1 first, so that 1 and -1 compare equal to a member already on and cause no
    // repaint.
    const BYTE on = v != 0;
    if (on == ObjectsVisible) return S_OK;
    ObjectsVisible = on;
    ViewChange();
    return S_OK;
}

HRESULT CImageCtrl::get_SelectionVisible(VARIANT_BOOL* v) {
    if (!v) return E_POINTER;
    *v = SelectionVisible ? 1 : 0;
    return S_OK;
}

HRESULT CImageCtrl::put_SelectionVisible(VARIANT_BOOL v) {
    const BYTE on = v != 0;
    if (on == SelectionVisible) return S_OK;
    SelectionVisible = on;
    Invalidate(false);
    return S_OK;
}

HRESULT CImageCtrl::get_InTextEditActive(VARIANT_BOOL* v) {
    if (!v) return E_POINTER;
    *v = IsTextEditActive() ? 1 : 0;
    return S_OK;
}

// Entry 0 of the tool table is the active tool: RouteMouse looks up this entry for the messages of
// every mouse button.
HRESULT CImageCtrl::get_ActiveTool(DrawShapeConstants* v) { return Out(v, DrawShapeConstants(GetButtonTool(0))); }
HRESULT CImageCtrl::put_ActiveTool(DrawShapeConstants v) {
    SetButtonTool(0, v);
    return S_OK;
}

HRESULT CImageCtrl::get_ActiveButtonTool(LONG button, DrawShapeConstants* v) {
    // The index is tested before the pointer, so a bad button gives E_INVALIDARG even when v is
    // null.
    if (button < 0 || button >= kButtonCount) return E_INVALIDARG;
    return Out(v, DrawShapeConstants(GetButtonTool(int(button))));
}

HRESULT CImageCtrl::put_ActiveButtonTool(LONG button, DrawShapeConstants v) {
    // The table is 16 entries; the ScrollBars flag follows it, so 16 is refused.
    if (button < 0 || button >= kButtonCount) return E_INVALIDARG;
    SetButtonTool(int(button), v);
    return S_OK;
}

HRESULT CImageCtrl::get_LineWidth(LONG* v) { return Out(v, LONG(CToolOwner::GetLineWidth())); }

HRESULT CImageCtrl::put_LineWidth(LONG v) {
    SetLineWidth(v);
    // The width for new objects is set in any case. Selected objects take it too, but only while
    // the selection is shown, and only then is the drawing marked dirty.
    if (GetSelectionCount() > 0 && SelectionVisible) {
        for (CDrawObj* o : GetSelection()) static_cast<CPenHolder*>(o)->SetWidth(int(v));
        ViewChange();
        SetDirty(true);
    }
    return S_OK;
}

HRESULT CImageCtrl::get_Filled(VARIANT_BOOL* v) { return Out(v, Vb(GetFilled())); }

// Only VARIANT_TRUE fills. The selected objects change as well, whether or not the selection is
// shown.
HRESULT CImageCtrl::put_Filled(VARIANT_BOOL v) {
    SetFilled(v == VARIANT_TRUE);
    for (CDrawObj* o : GetSelection()) static_cast<CBrushHolder*>(o)->SetFilled(GetFilled());
    ViewChange();
    return S_OK;
}

HRESULT CImageCtrl::get_Appearance(AppearanceConstants* v) { return Out(v, AppearanceConstants(Appearance)); }

HRESULT CImageCtrl::put_Appearance(AppearanceConstants v) {
    if (SHORT(v) == Appearance) return S_OK;
    if (hwnd_) {
        // ApplyAppearance reads the member, so the new value is lent to it for the call and then
        // taken back. The lasting assignment is left to StockPut, which gets it as a callable.
        const SHORT keep = Appearance;
        Appearance = SHORT(v);
        ApplyAppearance();
        Appearance = keep;
        // With the high bit set, an OLE colour names a system colour by index: 5, the window
        // background, for a flat control and 15, the button face, for the others. This replaces a
        // back colour the host set earlier.
        put_BackColor(v == 0 ? 0x80000005 : 0x8000000F);
    }
    return StockPut(DISPID_APPEARANCE, [&] { Appearance = SHORT(v); });
}

HRESULT CImageCtrl::get_MousePointer(ToolCursorConstants* v) { return Out(v, ToolCursorConstants(MousePointer)); }

HRESULT CImageCtrl::put_MousePointer(ToolCursorConstants v) {
    if (LONG(v) == MousePointer) return S_OK;
    HRESULT hr = StockPut(DISPID_MOUSEPOINTER, [&] { MousePointer = v; });
    // Windows asks for a cursor only when the mouse moves, so a pointer resting over the control
    // would keep the old shape without this. The result is ignored, as the pointer may well be
    // elsewhere.
    SetCursorNow();
    return hr;
}

HRESULT CImageCtrl::get_hWnd(LONG* v) { return Out(v, LONG(hwnd_)); }

HRESULT CImageCtrl::Refresh() {
    Invalidate(true);
    return S_OK;
}

HRESULT CImageCtrl::get_Dirty(VARIANT_BOOL* v) { return Out(v, VARIANT_BOOL(GetDirty() ? 1 : 0)); }
HRESULT CImageCtrl::put_Dirty(VARIANT_BOOL v) {
    SetDirty(v != 0);
    return S_OK;
}

// Holds the number as given, not a switch reduced to 0 or 1, so a put of 1 reads back as 1.
HRESULT CImageCtrl::get_FontTransparency(VARIANT_BOOL* v) { return Out(v, VARIANT_BOOL(FontTransparency)); }
HRESULT CImageCtrl::put_FontTransparency(VARIANT_BOOL v) {
    FontTransparency = LONG(v);
    return S_OK;
}

HRESULT CImageCtrl::get_WandPrecision(LONG* v) { return Out(v, LONG(WandPrecision)); }
HRESULT CImageCtrl::put_WandPrecision(LONG v) {
    WandPrecision = v;
    return S_OK;
}

HRESULT CImageCtrl::get_ProbeType(DrawShapeConstants* v) { return Out(v, DrawShapeConstants(GetProbeType())); }
HRESULT CImageCtrl::put_ProbeType(DrawShapeConstants v) {
    SetProbeType(v);
    return S_OK;
}

HRESULT CImageCtrl::get_ProbeWidth(LONG* v) { return Out(v, LONG(ProbeWidth)); }
HRESULT CImageCtrl::put_ProbeWidth(LONG v) {
    ProbeWidth = v;
    return S_OK;
}

HRESULT CImageCtrl::get_ProbeHeight(LONG* v) { return Out(v, LONG(ProbeHeight)); }
HRESULT CImageCtrl::put_ProbeHeight(LONG v) {
    ProbeHeight = v;
    return S_OK;
}

HRESULT CImageCtrl::get_PositionStyle(PositionStyleConstants* v) {
    return Out(v, PositionStyleConstants(GetPositionStyle()));
}
HRESULT CImageCtrl::put_PositionStyle(PositionStyleConstants v) {
    SetPositionStyle(v);
    return S_OK;
}

HRESULT CImageCtrl::get_PositionSize(LONG* v) { return Out(v, LONG(GetPositionSize().cx)); }
HRESULT CImageCtrl::put_PositionSize(LONG v) {
    // Zero and negative sizes are ignored without an error; the old size stays.
    if (v > 0) SetPositionSize(v);
    return S_OK;
}

}  // namespace kivra
