// Video conversion members: the target's extension picks the direction (DICOM
// to AVI, DICOM to back-to-back JPEG, else AVI to DICOM with the image's data
// set as template); progress goes out as ConvertFrame, whose Cancel stops it.
#include <memory>
#include <string>
#include <strings.h>

#include "kivra/KIVRALibEvents.h"
#include "kivra/control/CImageCtrl.h"
#include "kivra/control/KivraModule.h"
#include "kivra/avi/AviConversion.h"
#include "kivra/avi/CFrameProcessor.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/image/CDrawImage.h"
#include "platform/com/bstr.h"
#include "platform/win32/winnls.h"

namespace kivra {

namespace {

bool EndsWith(const std::string& name, const char* ext, size_t extLength) {
    // The mark of a file-system name is no part of the name.
    const size_t start = !name.empty() && name[0] == orvo::kFileSystemNameMark ? 1 : 0;
    return name.size() - start > extLength && strcasecmp(name.c_str() + name.size() - extLength, ext) == 0;
}

std::unique_ptr<CFrameProcessor> ProcessorFor(ConvertAviConstants type) {
    switch (type) {
    case plkConvertCrop: return std::make_unique<CCropFrameProcessor>(512, 512, true, true);
    case plkConvertResample: return std::make_unique<CResampleFrameProcessor>(512, 512);
    case plkConvertCrop1024: return std::make_unique<CCropFrameProcessor>(1024, 1024, true, false);
    default: return nullptr;
    }
}

}  // namespace

int CImageCtrl::ConvertProgress(void* self, int frame, int count) {
    VARIANT_BOOL cancel = VARIANT_FALSE;
    static_cast<CImageCtrl*>(self)->Fire(IImageCtrlEventsId::ConvertFrame, LONG(frame), LONG(count), &cancel);
    return cancel ? 0 : 1;
}

HRESULT CImageCtrl::ConvertAvi(BSTR aviname, BSTR dcmname, BSTR outsyntax, ConvertAviConstants convertType) {
    return ConvertAviFrames(aviname, -1, -1, dcmname, outsyntax, convertType);
}

HRESULT CImageCtrl::ConvertAviFrames(BSTR aviname, LONG StartFrame, LONG EndFrame, BSTR dcmname, BSTR outsyntax,
                                     ConvertAviConstants convertType) {
    // Files go by the wide name, so names the ANSI page cannot hold work too.
    const std::string source = orvo::AnsiFileNameFromWide(aviname);
    const std::string target = orvo::AnsiFileNameFromWide(dcmname);
    const std::string syntax = orvo::com::Ansi(outsyntax);
    HRESULT rc;
    if (EndsWith(target, ".avi", 4)) {
        rc = ConvertDicomToAvi(source.c_str(), target.c_str(), outsyntax ? syntax.c_str() : nullptr, hwnd_,
                               &CImageCtrl::ConvertProgress, this);
    } else if (EndsWith(target, ".mjpg", 5)) {
        rc = ConvertDicomToMjpeg(source.c_str(), target.c_str(), int(CompressionQuality), &CImageCtrl::ConvertProgress,
                                 this);
    } else {
        // An image without a data set (a BMP, say) gets an empty one, as a
        // control without an image does, so the conversion always runs.
        if (!image) RenewImage(true);
        if (!image->GetAttributeList()) image->SetAttributeList(new DC3ListofAttributes);
        imageTokens_.Sync(image);
        std::unique_ptr<CFrameProcessor> processor = ProcessorFor(convertType);
        rc = ConvertAviToDicom(source.c_str(), StartFrame < 0 ? 0 : int(StartFrame), int(EndFrame),
                               image->GetAttributeList(), target.c_str(), syntax.c_str(), &CImageCtrl::ConvertProgress,
                               this, processor.get());
    }
    if (rc == 0) return S_OK;
    // The writer's own codes are small positive numbers: still failures.
    return orvo::com::ReportError(FAILED(rc) ? rc : E_FAIL, kImageCtrlProgId, u"Unable to convert file");
}

}  // namespace kivra
