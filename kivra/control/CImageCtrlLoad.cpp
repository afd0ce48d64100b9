// Image loading members: each renews the image object (or keeps it), has it
// load, then runs the follow-up steps of its kind; a failure is a COM error
// with the member's text and changes nothing else.
#include <string>
#include <vector>

#include "kivra/control/CImageCtrl.h"
#include "kivra/control/KivraModule.h"
#include "kivra/codecs/DC3DecodeError.h"
#include "kivra/imagefile/ImageFile.h"
#include "kivra/image/CDrawImage.h"
#include "kivra/image/ImageAhead.h"
#include "platform/com/comptr.h"
#include "platform/win32/handles.h"
#include "platform/win32/windows.h"

namespace kivra {

namespace {

enum LoadKind { kLoad, kThumbnail, kAttributes, kRaw, kNew, kFrame, kMem, kPicture };

HRESULT Fail(const char16_t* text) { return orvo::com::ReportError(DISP_E_EXCEPTION, kImageCtrlProgId, text); }

// The member's text with why the image object's load failed: the pixel
// decoder's reason for a DICOM file, else the image file library's code.
HRESULT FailWithReason(const char16_t* text) {
    std::string why = DC3GetDecodeError();
    if (why.empty() && ImageFileLastError() != IMAGEFILE_READY) why = ImageFileErrorText(ImageFileLastError());
    while (!why.empty() && (why.back() == '.' || why.back() == '\n')) why.pop_back();
    if (why.empty()) return Fail(text);
    return Fail((std::u16string(text) + u": " + orvo::ToUtf16(why, CP_UTF8)).c_str());
}

template <class T>
HRESULT Out(T* out, T value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}

}  // namespace

void CImageCtrl::RenewImage(bool copyLoadOptions) {
    delete image;
    image = new CDrawImage();
    if (copyLoadOptions) image->SetLoadOptions(LoadOptions);
}

// Steps after a successful load, by kind (the table of the loading members).
void CImageCtrl::AfterLoad(int kind) {
    const bool full = kind == kLoad || kind == kRaw || kind == kNew || kind == kThumbnail;
    if (full) DeleteAllObjects(-1);
    const bool keepLayout = GetThumbnailMode() && (kind == kLoad || kind == kRaw || kind == kNew || kind == kMem);
    if (!keepLayout) SetImageSize(image->Width(), image->Height());
    if (kind == kMem || kind == kPicture) SetRoi(0, 0, 0, 0);  // object, frame and rectangle alike
    // Labels of objects that outlive the load show the new calibration.
    ApplyImageCalibration();
    if (full) {
        UpdateLayout();
        UpdateScrollBars();
        Invalidate(false);
        SetDirty(false);
    }
    if (kind != kThumbnail) ViewChange();
}

HRESULT CImageCtrl::Load(BSTR filename) {
    RenewImage(true);
    DC3ClearDecodeError();
    const std::string name = orvo::AnsiFileNameFromWide(filename);
    std::unique_ptr<AheadImage> ahead = ahead_ ? ahead_->Take(name) : nullptr;
    const bool loaded = image->Load(name.c_str(), ahead.get());
    if (ahead) ahead_->Spent(std::move(ahead));
    if (!loaded) return FailWithReason(u"Unable to load image");
    AfterLoad(kLoad);
    return S_OK;
}

HRESULT CImageCtrl::ReadAhead(ULONG count, const BSTR* filenames) {
    if (count && !filenames) return E_POINTER;
    try {
        std::vector<std::string> names;
        for (ULONG i = 0; i < count; ++i) names.push_back(orvo::AnsiFileNameFromWide(filenames[i]));
        if (!ahead_) ahead_ = std::make_unique<ImageAhead>();
        ahead_->Start(names);
    } catch (...) {  // nothing read ahead: Load reads the files itself
    }
    return S_OK;
}

HRESULT CImageCtrl::LoadThumbnail(BSTR filename, LONG Width, LONG Height) {
    RenewImage(true);
    if (Width <= 0 || Height <= 0 ||
        !image->LoadThumbnail(orvo::AnsiFileNameFromWide(filename).c_str(), int(Width), int(Height)))
        return Fail(u"Unable to load thumbnail image");
    AfterLoad(kThumbnail);
    return S_OK;
}

HRESULT CImageCtrl::LoadAttributes(BSTR filename) {
    RenewImage(false);
    if (!image->LoadAttributes(orvo::AnsiFileNameFromWide(filename).c_str()))
        return Fail(u"Unable to load image attributes");
    AfterLoad(kAttributes);
    return S_OK;
}

HRESULT CImageCtrl::LoadFrame(LONG nFrame) {
    if (!image) return S_OK;
    // Frames count from 1; the image object checks the upper end against the file.
    if (nFrame < 1 || !image->LoadFrame(int(nFrame))) return Fail(u"Unable to load frame");
    AfterLoad(kFrame);
    return S_OK;
}

HRESULT CImageCtrl::LoadMem(LONG MemPtr, LONG Size) {
    if (!image) {
        image = new CDrawImage();
    }
    image->SetLoadOptions(LoadOptions);
    // The address is a byte-block token of the platform's pointer table that
    // holds at least Size bytes; anything else loads nothing. Success is the
    // load's own result.
    const BYTE* data =
        Size > 0
            ? static_cast<const BYTE*>(orvo::ResolvePointer(uint32_t(MemPtr), orvo::PointerKind::Bytes, size_t(Size)))
            : nullptr;
    if (!data || Size <= 0 || !image->LoadMem(data, size_t(Size)) || !image->GetHandle())
        return Fail(u"Unable to load image");
    AfterLoad(kMem);
    return S_OK;
}

HRESULT CImageCtrl::LoadImageRaw(BSTR filename, LONG FileOffset, LONG Width, LONG Height, LONG BitCount,
                                 VARIANT_BOOL isSignedOrBGR) {
    RenewImage(false);
    // Rows come from a file only: an empty name (caller memory) loads nothing.
    const std::string name = orvo::AnsiFileNameFromWide(filename);
    if (name.empty() || FileOffset < 0 ||
        !image->LoadRaw(name.c_str(), FileOffset, int(Width), int(Height), int(BitCount), isSignedOrBGR != 0))
        return Fail(u"Unable to load image");
    AfterLoad(kRaw);
    return S_OK;
}

HRESULT CImageCtrl::NewImage(LONG Width, LONG Height, LONG BitCount) {
    RenewImage(false);
    if (!image->NewImage(int(Width), int(Height), int(BitCount))) return Fail(u"Unable to create image");
    AfterLoad(kNew);
    return S_OK;
}

HRESULT CImageCtrl::LoadPicture(IPicture* pic) {
    if (!pic) return E_POINTER;
    const orvo::com::ComPtr<IPicture> held(pic);  // alive whatever the host does meanwhile
    HRESULT hr = S_OK;
    SHORT type = PICTYPE_UNINITIALIZED;
    pic->get_Type(&type);
    if (type == PICTYPE_UNINITIALIZED || type == PICTYPE_NONE) {
        hr = Fail(u"No image in object");
    } else if (type == PICTYPE_BITMAP) {
        OLE_HANDLE handle = 0;
        pic->get_Handle(&handle);
        CDibSectionLite wrapper;
        wrapper.SetBitmap(HBITMAP(handle), false);
        if (!wrapper.GetHandle()) {
            hr = Fail(u"Wrong bitmap type");
        } else {
            HBITMAP copy = wrapper.DuplicateBitmap();
            wrapper.Detach();  // the picture keeps its own bitmap
            if (!copy) {
                hr = Fail(u"Unable to duplicate image");
            } else {
                RenewImage(false);
                image->SetImageFromBitmap(copy, true, true, nullptr);
                AfterLoad(kPicture);
            }
        }
    } else if (type == PICTYPE_METAFILE || type == PICTYPE_ENHMETAFILE) {
        picture = held;
        ViewChange();
    } else {
        hr = Fail(u"Wrong type");
    }
    return hr;
}

HRESULT CImageCtrl::get_LoadOptions(LoadOptionsConstants* v) { return Out(v, LoadOptionsConstants(LoadOptions)); }
HRESULT CImageCtrl::put_LoadOptions(LoadOptionsConstants v) {
    LoadOptions = v;
    return S_OK;
}

// ---- What the host reads after a load ----

HRESULT CImageCtrl::get_IsImage(VARIANT_BOOL* v) {
    return Out(v, VARIANT_BOOL(image && image->GetHandle() ? VARIANT_TRUE : VARIANT_FALSE));
}

HRESULT CImageCtrl::get_ImageBitCount(LONG* v) { return Out(v, LONG(image ? image->BitsPerPixel() : 0)); }

}  // namespace kivra
