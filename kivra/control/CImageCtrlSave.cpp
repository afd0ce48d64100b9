// Saving and in-place conversion members: the checks the control makes, what
// it hands the image object, and the layout, region of interest and repaint
// that follow. A refused conversion or resampling is an error, not S_OK.
#include <cmath>
#include <string>

#include "kivra/control/CImageCtrl.h"
#include "kivra/control/KivraModule.h"
#include "kivra/dicom/ReplacingFile.h"
#include "kivra/image/CDrawImage.h"
#include "kivra/image/CDrawImageOperations.h"
#include "kivra/overlay/CDrawTool.h"
#include "platform/win32/winnls.h"

namespace kivra {

namespace {

constexpr float kDefaultQuality = 85.0f;

HRESULT Fail(const char16_t* text) { return orvo::com::ReportError(DISP_E_EXCEPTION, kImageCtrlProgId, text); }

}  // namespace

void CImageCtrl::CancelWorkingTool() {
    if (CDrawTool* t = FindTool(GetButtonTool(0)); t && t->IsWorking()) t->Cancel();
}

void CImageCtrl::AfterResample() {
    SetImageSize(image->Width(), image->Height());
    // Through the member, so the region's object and frame go with the image's rectangle.
    SetRoi(0, 0, 0, 0);
    ViewChange();
}

HRESULT CImageCtrl::Save(BSTR filename, VARIANT_BOOL Lossless, VARIANT_BOOL ConvertBitCount) {
    if (!image) return S_OK;
    // An image object without pixels (a failed load, Clear) has nothing to
    // write: saying so keeps a caller from taking a missing file for saved.
    if (!image->GetHandle()) return Fail(u"Unable to save image");
    const bool lossless = Lossless == VARIANT_TRUE;
    const bool convert = ConvertBitCount != 0;
    const float quality = CompressionQuality;
    CDrawImage* img = image;
    // The extension of the temporary name chooses the format as the target's would.
    if (!WriteReplacing(orvo::AnsiFileNameFromWide(filename),
                        [&](const char* name) { return img->Save(name, lossless, quality, convert); }))
        return Fail(u"Unable to save image");
    return S_OK;
}

HRESULT CImageCtrl::SaveAttributes(BSTR filename) {
    if (!image || !image->GetAttributeList()) return S_OK;
    CDrawImage* img = image;
    if (!WriteReplacing(orvo::AnsiFileNameFromWide(filename),
                        [&](const char* name) { return img->SaveAttributes(name); }))
        return Fail(u"Unable to save DICOM file");
    return S_OK;
}

HRESULT CImageCtrl::get_CompressionQuality(FLOAT* value) {
    if (!value) return E_POINTER;
    *value = CompressionQuality;
    return S_OK;
}

HRESULT CImageCtrl::put_CompressionQuality(FLOAT value) {
    if (value == 0.0f || std::isnan(value)) {
        CompressionQuality = kDefaultQuality;
        return S_OK;
    }
    if (value < 0.0f || value > 100.0f) return Fail(u"Invalid compression factor");
    CompressionQuality = value;
    return S_OK;
}

HRESULT CImageCtrl::Convert(INT NewBitCount, VARIANT_BOOL ToGrayscale) {
    if (!image) return Fail(u"Unable to convert image");
    if (!DrawImageConvert(*image, int(NewBitCount), ToGrayscale == VARIANT_TRUE))
        return Fail(u"Unable to convert image");
    imageTokens_.Sync(image);
    ViewChange();
    return S_OK;
}

HRESULT CImageCtrl::Resample(LONG Width, LONG Height, VARIANT_BOOL KeepAspect, ResampleConstants rc) {
    if (!image || !image->Resample(int(Width), int(Height), KeepAspect == VARIANT_TRUE, int(rc)))
        return Fail(u"Unable to resample image");
    imageTokens_.Sync(image);
    AfterResample();
    return S_OK;
}

HRESULT CImageCtrl::ResampleExt(LONG newWidth, LONG newHeight, VARIANT_BOOL forceSize) {
    if (!image || !image->ResampleExt(int(newWidth), int(newHeight), forceSize == VARIANT_TRUE))
        return Fail(u"Unable to resample image");
    imageTokens_.Sync(image);
    AfterResample();
    return S_OK;
}

HRESULT CImageCtrl::Clear() {
    if (image) {
        image->Reset(true);
        SetImageSize(image->Width(), image->Height());
    } else {
        SetImageSize(0, 0);
    }
    imageTokens_.Sync(image);
    DeleteAllObjects(-1);
    ViewChange();
    return S_OK;
}

}  // namespace kivra
