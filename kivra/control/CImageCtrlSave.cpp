// Saving and in-place conversion members: the checks the control makes, what
// it hands the image object, and the layout, region of interest and repaint
// that follow. A refused conversion or resampling is an error, not S_OK.
#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "kivra/control/CImageCtrl.h"
#include "kivra/control/KivraModule.h"
#include "kivra/image/CDrawImage.h"
#include "kivra/image/CDrawImageOperations.h"
#include "kivra/overlay/CDrawTool.h"
#include "platform/win32/winnls.h"

namespace kivra {

namespace {

constexpr float kDefaultQuality = 85.0f;

HRESULT Fail(const char16_t* text) { return orvo::com::ReportError(DISP_E_EXCEPTION, kImageCtrlProgId, text); }

// Writes through a sibling file with the same extension (the extension picks
// the format) and renames it over the target only when the write succeeded,
// so a failed save leaves no half file and keeps what the target held.
template <class Write>
bool WriteWhole(const std::string& name, Write write) {
    if (name.empty()) return false;
    static std::atomic<unsigned> counter{0};
    const size_t slash = name.find_last_of("/\\");
    // The mark of a file-system name stays in front of the temporary name.
    const size_t start = slash != std::string::npos ? slash + 1 : name[0] == orvo::kFileSystemNameMark ? 1 : 0;
    const std::string folder = name.substr(0, start);
    const std::string base = name.substr(start);
    if (base.empty()) return false;
    // A name too long for the prefix is written in place (the prefix would not fit).
    if (base.size() > 200) return write(name.c_str());
    const std::string temp =
        folder + "~orvo" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "~" + base;
    const std::filesystem::path tempPath = orvo::FileNameFromAnsi(temp.c_str());
    std::error_code ec;
    if (!write(temp.c_str())) {
        std::filesystem::remove(tempPath, ec);
        return false;
    }
    std::filesystem::rename(tempPath, orvo::FileNameFromAnsi(name.c_str()), ec);
    if (ec) std::filesystem::remove(tempPath, ec);
    return !ec;
}

}  // namespace

void CImageCtrl::CancelWorkingTool() {
    if (CDrawTool* t = FindTool(GetButtonTool(0)); t && t->IsWorking()) t->Cancel();
}

void CImageCtrl::AfterResample() {
    SetImageSize(image->Width(), image->Height());
    SetImageRoi(RECT{0, 0, 0, 0}, true);
    ViewChange();
}

HRESULT CImageCtrl::Save(BSTR filename, VARIANT_BOOL Lossless, VARIANT_BOOL ConvertBitCount) {
    if (!image || !image->GetHandle()) return S_OK;
    const bool lossless = Lossless == VARIANT_TRUE;
    const bool convert = ConvertBitCount != 0;
    const float quality = CompressionQuality;
    CDrawImage* img = image;
    if (!WriteWhole(orvo::AnsiFileNameFromWide(filename),
                    [&](const char* name) { return img->Save(name, lossless, quality, convert); }))
        return Fail(u"Unable to save image");
    return S_OK;
}

HRESULT CImageCtrl::SaveAttributes(BSTR filename) {
    if (!image || !image->GetAttributeList()) return S_OK;
    CDrawImage* img = image;
    if (!WriteWhole(orvo::AnsiFileNameFromWide(filename), [&](const char* name) { return img->SaveAttributes(name); }))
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
