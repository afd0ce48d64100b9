// Window, level and lookup-table members: they forward to the image object,
// whose display is rebuilt from its state at the next paint. Every image
// renewal starts from the new image's defaults, so hosts apply them again.
#include <cmath>

#include "kivra/control/CImageCtrl.h"
#include "kivra/control/ImageCtrlResults.h"
#include "kivra/image/CDrawImage.h"
#include "platform/win32/windows.h"

namespace kivra {

using ctrl::Fail;
using ctrl::Out;
using ctrl::Vb;

namespace {

// An argument of 1e30 (as a 32-bit float) keeps the stored half of the window.
constexpr float kKeep = 1e30f;

}  // namespace

// ---- Window ----

HRESULT CImageCtrl::get_WindowWidth(FLOAT* v) { return Out(v, image ? image->GetWindowWidth() : 0.0f); }

HRESULT CImageCtrl::get_WindowCenter(FLOAT* v) { return Out(v, image ? image->GetWindowCenter() : 0.0f); }

// The single puts fill in the default window first and do not repaint.
HRESULT CImageCtrl::put_WindowWidth(FLOAT v) {
    if (!image) return S_OK;
    image->EnsureWindow();
    if (v != kKeep && v != image->windowWidth) image->SetWindow(v, image->windowCenter);
    return S_OK;
}

HRESULT CImageCtrl::put_WindowCenter(FLOAT v) {
    if (!image) return S_OK;
    image->EnsureWindow();
    if (v != kKeep && v != image->windowCenter) image->SetWindow(image->windowWidth, v);
    return S_OK;
}

// No default window first: (0, 0) brings the image's own window back at the next use.
HRESULT CImageCtrl::SetWindowWidthCenter(FLOAT Width, FLOAT Center) {
    if (!image) return S_OK;
    const float w = Width == kKeep ? image->windowWidth : Width;
    const float c = Center == kKeep ? image->windowCenter : Center;
    if (w != image->windowWidth || c != image->windowCenter) image->SetWindow(w, c);
    ViewChange();
    return S_OK;
}

// ---- Stored ("gray") and modality ("density") values ----

HRESULT CImageCtrl::GrayToDensity(LONG gray, FLOAT* dens) {
    return Out(dens, image ? StoredToModality(int32_t(gray)) : 0.0f);
}

HRESULT CImageCtrl::DensityToGray(FLOAT dens, LONG* gray) {
    if (!gray) return E_POINTER;
    float stored = dens;
    if (image && image->ApplyRescale()) stored = float((dens - image->RescaleIntercept()) / image->RescaleSlope());
    // Truncation towards zero; values beyond the 32-bit range saturate.
    if (!image || std::isnan(stored)) *gray = 0;
    else if (stored >= 2147483647.0f) *gray = 2147483647;
    else if (stored <= -2147483648.0f) *gray = LONG(-2147483647 - 1);
    else *gray = LONG(stored);
    return S_OK;
}

HRESULT CImageCtrl::get_DensityMin(FLOAT* v) {
    if (!image) return Out(v, 0.0f);
    int lo = 0, hi = 0;
    image->GetPixelValueRange(&lo, &hi);
    return Out(v, StoredToModality(lo));
}

HRESULT CImageCtrl::get_DensityMax(FLOAT* v) {
    if (!image) return Out(v, 0.0f);
    int lo = 0, hi = 0;
    image->GetPixelValueRange(&lo, &hi);
    return Out(v, StoredToModality(hi));
}

// ---- Lookup table ----

HRESULT CImageCtrl::get_LutType(LutTypeConstants* v) {
    return Out(v, LutTypeConstants(image ? image->GetLutType() : 0));
}

HRESULT CImageCtrl::put_LutType(LutTypeConstants v) {
    if (!image) return S_OK;
    image->SetLutType(int(v));
    ViewChange();
    return S_OK;
}

HRESULT CImageCtrl::get_LutParameter(FLOAT* v) { return Out(v, image ? image->GetLutParameter() : 0.0f); }

HRESULT CImageCtrl::put_LutParameter(FLOAT v) {
    if (!image) return S_OK;
    image->SetLutParameter(v);
    ViewChange();
    return S_OK;
}

HRESULT CImageCtrl::get_ActiveVoiLut(LONG* v) { return Out(v, LONG(image ? image->GetActiveVoiLut() : 0)); }

// A number past the file's last VOI LUT leaves none in use.
HRESULT CImageCtrl::put_ActiveVoiLut(LONG v) {
    if (image) image->SetActiveVoiLut(int(v));
    ViewChange();
    return S_OK;
}

HRESULT CImageCtrl::get_InvertedVoi(VARIANT_BOOL* v) { return Out(v, Vb(image && image->GetInvertedVoi())); }

// Only VARIANT_TRUE inverts; any other value, 1 included, clears.
HRESULT CImageCtrl::put_InvertedVoi(VARIANT_BOOL v) {
    if (image) image->SetInvertedVoi(v == VARIANT_TRUE);
    ViewChange();
    return S_OK;
}

HRESULT CImageCtrl::OutputPixelRange(LONG MinPixelValue, LONG MaxPixelValue) {
    if (MinPixelValue < 0 || MinPixelValue > 255 || MaxPixelValue < 0 || MaxPixelValue > 255 ||
        MinPixelValue > MaxPixelValue)
        return Fail(u"Invalid pixel value range, must be between 0 and 255");
    if (image) image->SetOutputPixelRange(int(MinPixelValue), int(MaxPixelValue));
    cachedBitmap.Reset();
    ViewChange();
    return S_OK;
}

// Display-only sharpening: the stored pixels stay as they are.
HRESULT CImageCtrl::get_Sharpness(LONG* v) { return Out(v, LONG(image ? image->GetSharpness() : 0)); }

HRESULT CImageCtrl::put_Sharpness(LONG v) {
    if (!image) return S_OK;
    image->SetSharpness(int(v));
    ViewChange();
    return S_OK;
}

}  // namespace kivra
