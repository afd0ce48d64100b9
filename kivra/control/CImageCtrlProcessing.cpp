// Image processing members: filters, sharpening, equalisation, the geometry
// members (which also carry the overlay objects, the layout size and the
// region of interest along), negative, fills, the histogram, pixel values and
// the remapping of 16-bit values. The pixel work belongs to the image object.
#include <cstdint>
#include <vector>

#include "kivra/control/CImageCtrl.h"
#include "kivra/control/ImageCtrlResults.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/SafeArrayView.h"
#include "kivra/image/CDrawImage.h"
#include "kivra/pixels/Dib.h"
#include "kivra/pixels/DibHistogram.h"
#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CPositionHolder.h"
#include "platform/com/olectl.h"
#include "platform/win32/windows.h"

namespace kivra {

using ctrl::Fail;
using ctrl::Out;

namespace {

COLORREF Translate(OLE_COLOR c, HPALETTE palette) {
    COLORREF out = 0;
    return SUCCEEDED(OleTranslateColor(c, palette, &out)) ? out : 0;
}

// Bits Stored of the data set; 16 without one or for a value outside 1..16.
int BitsStored(CDrawImage& image) {
    DC3ListofAttributes* list = image.GetAttributeList();
    const int bits = list ? list->GetInt(DC3Tag(0x0028, 0x0101), 16) : 16;
    return bits >= 1 && bits <= 16 ? bits : 16;
}

}  // namespace

// ---- Filters ----

HRESULT CImageCtrl::Filter(FilterConstants FilterIndex) {
    if (!image || !image->Filter(int(FilterIndex))) return Fail(u"Unable to apply filter on image");
    ViewChange();
    return S_OK;
}

// Only plkUnsharpMask changes pixels; ng is part of the interface and unused.
HRESULT CImageCtrl::FilterSharpen(FilterConstants FilterIndex, LONG lambda, LONG) {
    if (!image || !image->FilterSharpen(int(FilterIndex), int(lambda)))
        return Fail(u"Unable to apply sharpen filter on image");
    ViewChange();
    return S_OK;
}

// Coefficients in reading order over the 3x3 neighbourhood; missing ones are 0,
// more than nine are ignored. A divisor of 0 divides by nothing (as 1).
HRESULT CImageCtrl::Filter33(SAFEARRAY** Coef, SHORT mul, SHORT div, SHORT offset, VARIANT_BOOL method) {
    if (!image) return S_OK;
    SafeArrayView view;
    if (!Coef || FAILED(view.Attach(*Coef)) || (view.count() && !view.data())) return E_UNEXPECTED;
    const UINT size = (*Coef)->cbElements;
    if (size != 4 && size != 2) return E_UNEXPECTED;
    int c[9] = {};
    for (ULONG i = 0; i < view.count() && i < 9; ++i)
        c[i] = size == 4 ? static_cast<const int32_t*>(view.data())[i] : static_cast<const int16_t*>(view.data())[i];
    const int divisor = div == 0 ? 1 : int(div);
    if (image->Filter33(c, int(mul), divisor, int(offset), method != 0)) ViewChange();
    return S_OK;
}

HRESULT CImageCtrl::HistogramAdaptive() {
    if (!image) return Fail(u"Unable to histo adapt image");
    image->HistogramAdaptive();
    ViewChange();
    return S_OK;
}

// ---- Geometry ----

// The overlay objects stay where they are; the layout follows the new size.
HRESULT CImageCtrl::Rotate(FLOAT Angle) {
    if (!image) return Fail(u"Unable to rotate image");
    image->Rotate(double(Angle), GetBackColor());
    SetImageSize(image->Width(), image->Height());
    SetRoi(0, 0, 0, 0);
    ViewChange();
    return S_OK;
}

void CImageCtrl::MirrorObjects(bool horizontal) {
    const POINT size{image->Width(), image->Height()};
    for (int layer = 0; layer < 2; ++layer)
        for (CDrawObj* o : GetLayer(layer))
            if (auto* position = dynamic_cast<CPositionHolder*>(o)) {
                if (horizontal) position->MirrorX(size);
                else position->MirrorY(size);
            }
}

HRESULT CImageCtrl::FlipVertical() {
    if (!image) return Fail(u"Unable to flip image");
    image->Flip(false, true);
    MirrorObjects(false);
    ViewChange();
    return S_OK;
}

HRESULT CImageCtrl::FlipHorizontal() {
    if (!image) return Fail(u"Unable to flip image");
    image->Flip(true, false);
    MirrorObjects(true);
    ViewChange();
    return S_OK;
}

// The image becomes its region of interest; the objects keep their place on the pixels.
HRESULT CImageCtrl::Crop() {
    if (!image) return Fail(u"Unable to crop image");
    const RECT roi = image->GetRoi();
    image->Crop();
    if (roi.left != 0 || roi.top != 0) MoveObjects(-roi.left, -roi.top);
    SetImageSize(image->Width(), image->Height());
    SetRoi(0, 0, 0, 0);
    ViewChange();
    return S_OK;
}

// ---- Pixel values ----

HRESULT CImageCtrl::Negative() {
    if (!image) return Fail(u"Unable to negate image");
    image->Negative();
    ViewChange();
    return S_OK;
}

// 16-bit images take the value as the sample to write; others a colour.
HRESULT CImageCtrl::Fill(OLE_COLOR color) {
    if (!image) return Fail(u"Unable to fill image");
    const DWORD value = image->BitsPerPixel() == 16 ? DWORD(color) : Translate(color, image->GetPalette());
    image->Fill(value);
    ViewChange();
    return S_OK;
}

HRESULT CImageCtrl::FillMask(OLE_COLOR crFill, OLE_COLOR crMask) {
    if (!image) return Fail(u"Unable to fill image");
    image->FillMask(Translate(crFill, 0), Translate(crMask, 0));
    ViewChange();
    return S_OK;
}

// Counts over the whole image (not the region of interest): 256 bins for 8-bit
// grey images, n bins over the stored range for 16-bit ones; nothing otherwise.
HRESULT CImageCtrl::GetHistogram(LONG Bins, VARIANT* vhisto) {
    if (!vhisto) return E_POINTER;
    VariantClear(vhisto);
    if (!image || !image->GetHandle() || !image->GetBits() || !image->IsGray()) return S_OK;
    const int bits = image->GetBitCount();
    if (bits != 8 && bits != 16) return S_OK;
    std::vector<DWORD> counts;
    if (bits == 8) {
        counts.assign(256, 0);
        DibHistogram8(image->GetInfo(), image->GetBits(), nullptr, counts.data());
    } else {
        int lo = 0, hi = 0;
        image->GetPixelValueRange(&lo, &hi);
        const long long span = (long long)hi - lo + 1;
        const long long n = Bins <= 0 || Bins > span ? span : Bins;
        counts.assign(size_t(n), 0);
        DibHistogram16(image->GetInfo(), image->GetBits(), nullptr, counts.data(), int(n), lo, hi, image->IsSigned());
    }
    SafeArrayHolder out(VT_I4);
    HRESULT hr = out.Create(ULONG(counts.size()), 0, false);
    if (FAILED(hr)) return hr == E_OUTOFMEMORY ? hr : E_UNEXPECTED;
    SafeArrayView view(out.get());
    if (!view.data()) return E_UNEXPECTED;
    auto* dst = static_cast<int32_t*>(view.data());
    for (size_t i = 0; i < counts.size(); ++i) dst[i] = int32_t(counts[i]);
    view.Detach();
    return out.Detach(vhisto);
}

// y counts from the top row. 16-bit samples are reduced to Bits Stored bits;
// colours are RGB values with red in the low byte.
HRESULT CImageCtrl::PixelValue(LONG x, LONG y, LONG* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = 0;
    if (!image || !image->GetHandle() || !image->GetBits()) return S_OK;
    if (x < 0 || y < 0 || x >= image->GetWidth() || y >= std::abs(image->GetHeight())) return S_OK;
    const DWORD raw = DibGetPixel(image->GetInfo(), image->GetBits(), int(x), int(y));
    switch (image->GetBitCount()) {
    case 16: {
        const int stored = BitsStored(*image);
        const DWORD mask = stored == 16 ? 0xFFFFu : (1u << stored) - 1;
        DWORD v = raw & mask;
        if (image->IsSigned() && (v & (1u << (stored - 1)))) v |= ~mask;
        *pVal = LONG(int32_t(v));
        break;
    }
    case 32:  // stored as blue, green, red, unused
        *pVal = LONG(RGB(BYTE(raw >> 16), BYTE(raw >> 8), BYTE(raw)));
        break;
    default: *pVal = LONG(raw); break;
    }
    return S_OK;
}

HRESULT CImageCtrl::RemapPixelValues(LONG MinInPixelValue, LONG MaxInPixelValue, LONG MinOutPixelValue,
                                     LONG MaxOutPixelValue) {
    if (!image) return S_OK;
    if (image->BitsPerPixel() != 16) return Fail(u"Only 16-bit images supported");
    if (MinOutPixelValue < 0 || MaxOutPixelValue < 0) {
        if (MinOutPixelValue < -32768 || MinOutPixelValue > 32767 || MaxOutPixelValue < -32768 ||
            MaxOutPixelValue > 32767)
            return Fail(u"Invalid signed pixel value range, must be between -32768 and 32767");
    } else if (MinOutPixelValue > 65535 || MaxOutPixelValue > 65535) {
        return Fail(u"Invalid unsigned pixel value range, must be between 0 and 65535");
    }
    image->RemapPixelValues(int(MinInPixelValue), int(MaxInPixelValue), int(MinOutPixelValue), int(MaxOutPixelValue));
    ViewChange();
    return S_OK;
}

}  // namespace kivra
