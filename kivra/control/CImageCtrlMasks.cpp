// Mask, band, shutter and overlay display members: switches and geometry of
// the image object's display; the stored pixels never change.
#include <vector>

#include "kivra/control/CImageCtrl.h"
#include "kivra/control/ImageCtrlResults.h"
#include "kivra/dicom/SafeArrayView.h"
#include "kivra/image/CDrawImage.h"

namespace kivra {

using ctrl::Fail;
using ctrl::Out;
using ctrl::Vb;

// Without an image the switches read true and the puts do nothing.
HRESULT CImageCtrl::get_ShowDicomOverlay(VARIANT_BOOL* v) { return Out(v, Vb(!image || image->GetShowDicomOverlay())); }
HRESULT CImageCtrl::put_ShowDicomOverlay(VARIANT_BOOL v) {
    if (!image) return S_OK;
    // Any non-zero value switches on, not only VARIANT_TRUE (-1); the other switches here do the
    // same.
    image->SetShowDicomOverlay(v != 0);
    ViewChange();
    return S_OK;
}

HRESULT CImageCtrl::get_ShowDicomShutter(VARIANT_BOOL* v) { return Out(v, Vb(!image || image->GetShowDicomShutter())); }
HRESULT CImageCtrl::put_ShowDicomShutter(VARIANT_BOOL v) {
    if (!image) return S_OK;
    image->SetShowDicomShutter(v != 0);
    ViewChange();
    return S_OK;
}

HRESULT CImageCtrl::get_ShowMasked(VARIANT_BOOL* v) { return Out(v, Vb(!image || image->GetShowMasked())); }
HRESULT CImageCtrl::put_ShowMasked(VARIANT_BOOL v) {
    if (!image) return S_OK;
    image->SetShowMasked(v != 0);
    ViewChange();
    return S_OK;
}

HRESULT CImageCtrl::get_ShowMaskSubtraction(VARIANT_BOOL* v) {
    return Out(v, Vb(!image || image->GetShowMaskSubtraction()));
}
HRESULT CImageCtrl::put_ShowMaskSubtraction(VARIANT_BOOL v) {
    if (!image) return S_OK;
    image->SetShowMaskSubtraction(v != 0);
    ViewChange();
    return S_OK;
}

HRESULT CImageCtrl::get_MaskType(MaskTypeConstants* v) {
    // Without an image the type reads 0.
    return Out(v, MaskTypeConstants(image ? image->GetMaskType() : 0));
}
HRESULT CImageCtrl::put_MaskType(MaskTypeConstants v) {
    if (!image) return S_OK;
    image->SetMaskType(int(v));
    ViewChange();
    return S_OK;
}

// x1, y1, x2, y2, ...: a polygon sets the mask type to 1; an empty array clears
// the polygon and keeps the type.
HRESULT CImageCtrl::SetMaskPolygon(SAFEARRAY** points) {
    SafeArrayView view;
    // A null data pointer is accepted only together with a count of zero, so an empty array gets
    // through to clear the polygon.
    if (!points || FAILED(view.Attach(*points)) || (view.count() && !view.data())) return E_INVALIDARG;
    // The element size alone picks how values are read: 4 bytes as int32_t, 2 bytes as int16_t,
    // widened to LONG.
    const UINT size = (*points)->cbElements;
    if (size != 4 && size != 2) return E_INVALIDARG;
    // Checked before the image is, so a malformed array is reported even when there is nothing to
    // mask.
    if (view.count() % 2) return Fail(u"Number of points have to be even.");
    if (!image) return S_OK;
    std::vector<POINT> polygon(view.count() / 2);
    auto value = [&](ULONG i) -> LONG {
        return size == 4 ? static_cast<const int32_t*>(view.data())[i] : static_cast<const int16_t*>(view.data())[i];
    };
    // Point i takes values 2i and 2i+1: six values make three points, and point 1 is built from
    // values 2 and 3.
    for (ULONG i = 0; i < polygon.size(); ++i) polygon[i] = POINT{value(2 * i), value(2 * i + 1)};
    // The points now live in the vector, so the caller's array is no longer needed.
    view.Detach();
    image->SetMaskPolygon(polygon.data(), int(polygon.size()));
    if (!polygon.empty()) image->SetMaskType(1);
    image->InvalidateDisplay();
    ViewChange();
    return S_OK;
}

// The image object rebuilds the band polygon on every band change; only while
// the mask type is the band may that replace the polygon.
template <class F>
void CImageCtrl::SetBandKeepingPolygon(F set) {
    // Type 2 is the band: the rebuilt polygon is the one wanted, so it stays. Callers must have
    // checked that there is an image.
    if (image->GetMaskType() == 2) {
        set();
        return;
    }
    // This has to be a copy taken before set() runs, because set() overwrites the image's polygon.
    const std::vector<POINT> kept = image->MaskPolygon();
    set();
    // If there was no polygon before, the count is 0 and this clears the one the band change has
    // just built.
    image->SetMaskPolygon(kept.data(), int(kept.size()));
}

HRESULT CImageCtrl::SetMaskBandPoint(LONG x, LONG y) {
    if (!image) return S_OK;
    // The lambda runs before the helper returns, so capturing x and y by reference is sound.
    SetBandKeepingPolygon([&] { image->SetMaskBandPoint(POINT{x, y}); });
    ViewChange();
    return S_OK;
}

HRESULT CImageCtrl::GetMaskBandPoint(LONG* x, LONG* y) {
    if (!x || !y) return E_POINTER;
    // Without an image both coordinates read -1.
    const POINT p = image ? image->GetMaskBandPoint() : POINT{-1, -1};
    *x = p.x;
    *y = p.y;
    return S_OK;
}

HRESULT CImageCtrl::SetMaskBandLine(LONG x1, LONG y1, LONG x2, LONG y2) {
    if (!image) return S_OK;
    SetBandKeepingPolygon([&] { image->SetMaskBandLine(POINT{x1, y1}, POINT{x2, y2}); });
    ViewChange();
    return S_OK;
}

HRESULT CImageCtrl::GetMaskBandLine(LONG* x1, LONG* y1, LONG* x2, LONG* y2) {
    // All four pointers are checked before any is written, so a failed call leaves the caller's
    // variables untouched.
    if (!x1 || !y1 || !x2 || !y2) return E_POINTER;
    POINT a{-1, -1}, b{-1, -1};
    if (image) image->GetMaskBandLine(&a, &b);
    *x1 = a.x, *y1 = a.y, *x2 = b.x, *y2 = b.y;
    return S_OK;
}

HRESULT CImageCtrl::SetMaskBandActiveArea(FLOAT start, FLOAT end) {
    if (!image) return S_OK;
    SetBandKeepingPolygon([&] { image->SetMaskBandActiveArea(start, end); });
    ViewChange();
    return S_OK;
}

HRESULT CImageCtrl::GetMaskBandActiveArea(FLOAT* start, FLOAT* end) {
    if (!start || !end) return E_POINTER;
    // These values are what the host reads when there is no image: the full area, 0 to 100.
    float s = 0.0f, e = 100.0f;
    if (image) image->GetMaskBandActiveArea(&s, &e);
    *start = s;
    *end = e;
    return S_OK;
}

}  // namespace kivra
