// DIB and picture exchange: bitmaps, packed DIBs and pictures in and out of the
// control, and the facts about the image. Every handle and address that comes
// in is checked against the platform's tables before anything changes, so a
// stale or foreign value is an error and the shown image stays.
#include <cstdint>
#include <cstring>

#include "kivra/control/CImageCtrl.h"
#include "kivra/control/KivraModule.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/image/CDrawImage.h"
#include "kivra/image/CDrawImageOperations.h"
#include "kivra/pixels/Dib.h"
#include "platform/com/olepicture.h"
#include "platform/win32/dib_stride.h"
#include "platform/win32/global_lock.h"
#include "platform/win32/windows.h"

namespace kivra {

namespace {

HRESULT Fail(const char16_t* text) { return orvo::com::ReportError(DISP_E_EXCEPTION, kImageCtrlProgId, text); }

template <class T>
HRESULT Out(T* out, T value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}

bool HasPixels(const CDrawImage* image) { return image && image->GetHandle(); }

bool IsBitmap(HBITMAP h) {
    BITMAP bm{};
    return h && GetObject(h, sizeof bm, &bm) != 0;
}

bool IsDibSection(HBITMAP h) {
    DIBSECTION ds{};
    return h && GetObject(h, sizeof ds, &ds) == int(sizeof ds);
}

// Bytes of the rows an uncompressed header describes, from its size alone (its
// biSizeImage is the caller's word, not a bound); 0 for a header we cannot read.
uint64_t RowBytes(const BITMAPINFOHEADER& h) {
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biBitCount == 0 ||
        h.biBitCount > 32 || (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS))
        return 0;
    const uint64_t stride = uint64_t(orvo::DibRowStride(h.biWidth, h.biBitCount));
    return stride * uint64_t(h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight));
}

// A global block that holds a whole packed DIB: header, colour table and rows.
bool IsPackedDib(HGLOBAL h) {
    const SIZE_T size = GlobalSize(h);
    if (size < sizeof(BITMAPINFOHEADER)) return false;
    const auto* info = static_cast<const BITMAPINFO*>(GlobalLock(h));
    if (!info) return false;
    const uint64_t rows = RowBytes(info->bmiHeader);
    const bool ok = rows != 0 && uint64_t(DibInfoSize(info)) + rows <= size;
    GlobalUnlock(h);
    return ok;
}

// Whether a copy of the packed DIB would be laid out exactly as the image's
// own section (the same header, colours and bottom-up rows of one size), so
// that its rows can go into that section in place of a new one.
bool FitsSection(const CDrawImage& image, const BITMAPINFO& src) {
    if (!image.GetHandle() || !image.GetBits() || !image.IsOwner()) return false;
    const BITMAPINFOHEADER& s = src.bmiHeader;
    const BITMAPINFOHEADER& h = image.GetInfo()->bmiHeader;
    if (s.biSize != sizeof(BITMAPINFOHEADER) || s.biCompression != BI_RGB || s.biHeight <= 0) return false;
    if (s.biWidth != h.biWidth || s.biHeight != h.biHeight || s.biPlanes != h.biPlanes ||
        s.biBitCount != h.biBitCount || s.biCompression != h.biCompression || s.biClrUsed != h.biClrUsed ||
        s.biClrImportant != h.biClrImportant || s.biXPelsPerMeter != h.biXPelsPerMeter ||
        s.biYPelsPerMeter != h.biYPelsPerMeter)
        return false;
    const UINT colours = DibColorCount(&src);
    if (colours > 256 || colours != DibColorCount(image.GetInfo())) return false;
    if (colours && std::memcmp(DibColorTable(&src), DibColorTable(image.GetInfo()), 4 * size_t(colours)) != 0)
        return false;
    // The section itself, not only the copy of its header, holds such rows.
    DIBSECTION ds{};
    return GetObject(image.GetHandle(), sizeof ds, &ds) == int(sizeof ds) && ds.dsBm.bmWidth == s.biWidth &&
           ds.dsBm.bmHeight == s.biHeight && ds.dsBm.bmBitsPixel == s.biBitCount &&
           ds.dsBm.bmBits.get() == image.GetBits() &&
           uint64_t(ds.dsBm.bmWidthBytes) * uint64_t(s.biHeight) == RowBytes(s);
}

// The other image of CompareTo and CalculateMipImage: a BITMAPINFO token whose
// block holds the whole info, and a bits token whose block holds every row.
bool ResolveOtherDib(LONG infoToken, LONG bitsToken, const BITMAPINFO** info, const void** bits) {
    *info = static_cast<const BITMAPINFO*>(
        orvo::ResolvePointer(uint32_t(infoToken), orvo::PointerKind::BitmapInfo, sizeof(BITMAPINFOHEADER)));
    if (!*info || DibInfoSize(*info) > orvo::PointerBlockSize(uint32_t(infoToken))) return false;
    const uint64_t rows = RowBytes((*info)->bmiHeader);
    if (rows == 0 || rows > SIZE_MAX) return false;
    *bits = orvo::ResolvePointer(uint32_t(bitsToken), orvo::PointerKind::Bits, size_t(rows));
    return *bits != nullptr;
}

}  // namespace

// ---- Image facts ----

HRESULT CImageCtrl::get_ImageHandle(LONG* value) {
    if (!HasPixels(image)) return Out(value, LONG(0));
    image->PixelsLentOut();
    return Out(value, LONG(uint32_t(image->GetHandle())));
}

HRESULT CImageCtrl::get_ImageBitmapInfo(LONG* value) { return Out(value, LONG(imageTokens_.IssueInfo(image))); }

HRESULT CImageCtrl::get_ImageBits(LONG* value) {
    // The bitmap's own token: revoked by the bitmap itself when it is deleted.
    DIBSECTION ds{};
    if (!HasPixels(image) || GetObject(image->GetHandle(), sizeof ds, &ds) != int(sizeof ds))
        return Out(value, LONG(0));
    image->PixelsLentOut();
    return Out(value, LONG(ds.dsBm.bmBits.token));
}

HRESULT CImageCtrl::get_ImageBitsSize(LONG* value) {
    return Out(value, LONG(HasPixels(image) ? image->GetInfo()->bmiHeader.biSizeImage : 0));
}

HRESULT CImageCtrl::get_ImageInfoSize(LONG* value) {
    return Out(value, LONG(HasPixels(image) ? DibInfoSize(image->GetInfo()) : 0));
}

HRESULT CImageCtrl::get_Grayscale(VARIANT_BOOL* value) {
    return Out(value, VARIANT_BOOL(image && image->IsGray() ? VARIANT_TRUE : VARIANT_FALSE));
}

// ---- Bitmaps in and out without copying ----

HRESULT CImageCtrl::AttachImage(LONG hBitmap, VARIANT*, VARIANT_BOOL newInfo, LONG pAttributes) {
    return AttachCommon(hBitmap, 0, false, newInfo, pAttributes);
}

HRESULT CImageCtrl::AttachFrame(LONG hBitmap, LONG FrameNumber, VARIANT_BOOL newInfo, LONG pAttributes) {
    return AttachCommon(hBitmap, FrameNumber, true, newInfo, pAttributes);
}

HRESULT CImageCtrl::AttachCommon(LONG hBitmap, LONG frame, bool isFrame, VARIANT_BOOL newInfo, LONG pAttributes) {
    if (!image) RenewImage(true);
    CancelWorkingTool();
    const HBITMAP bitmap = HBITMAP(uint32_t(hBitmap));
    // The image's own bitmap would be deleted by the very attach that takes it;
    // one another image owns (lent by its ImageHandle) would be freed under us.
    if (!IsBitmap(bitmap) || bitmap == image->GetHandle() || CDrawImage::OwnedByAnotherImage(bitmap, image))
        return Fail(u"Invalid image data");
    DC3ListofAttributes* list = nullptr;
    if (pAttributes) {
        // Only a whole data set that DetachImage handed out comes back this way.
        list = static_cast<DC3ListofAttributes*>(
            orvo::ResolvePointer(uint32_t(pAttributes), orvo::PointerKind::OwnedDataSet, sizeof(DC3ListofAttributes)));
        if (!list) return E_INVALIDARG;
        orvo::RevokePointer(uint32_t(pAttributes));  // the image owns it from here on
    }
    if (isFrame) image->SetFrameFromBitmap(bitmap, int(frame), true, newInfo != 0, list);
    else image->SetImageFromBitmap(bitmap, true, newInfo != 0, list);
    image->NoteHandedIn();
    imageTokens_.Sync(image);
    SetImageSize(image->Width(), image->Height());
    ApplyImageCalibration();  // labels of surviving objects follow the new spacing
    ViewChange();
    return S_OK;
}

HRESULT CImageCtrl::DetachImage(LONG* hBitmap, VARIANT*, LONG* pAttributes, VARIANT_BOOL leaveAttributes) {
    if (!image) return S_OK;
    // Without somewhere to put the handle the bitmap would be lost.
    if (!hBitmap) return E_POINTER;
    CancelWorkingTool();
    *hBitmap = LONG(uint32_t(image->GetHandle()));
    if (pAttributes) {
        *pAttributes = 0;
        if (!leaveAttributes) {
            if (DC3ListofAttributes* list = image->DetachAttributeList()) {
                const uint32_t token =
                    orvo::RegisterPointer(list, orvo::PointerKind::OwnedDataSet, sizeof(DC3ListofAttributes));
                if (token) *pAttributes = LONG(token);
                else image->SetAttributeList(list);  // no token to carry it: the image keeps it
            }
        }
    }
    image->Detach();
    // Nothing the control keeps may still name the handed-out bitmap.
    cachedBitmap.Reset();
    imageTokens_.Sync(image);
    return S_OK;
}

// ---- Copies ----

HRESULT CImageCtrl::LoadDib(LONG hDib, VARIANT_BOOL ShouldDelete, VARIANT_BOOL KeepAttribute) {
    const HGLOBAL dib = HGLOBAL(uint32_t(hDib));
    if (dib && !IsPackedDib(dib)) return E_INVALIDARG;
    GlobalMemory given(ShouldDelete == VARIANT_TRUE ? dib : 0);  // the caller's block, ours once read
    // A picture laid out as the one shown (an album pages through thumbnails
    // of one size) takes over its section: no section freed and another made.
    CDibSectionLite reused;
    if (dib && image) {
        if (const auto* info = static_cast<const BITMAPINFO*>(GlobalLock(dib))) {
            if (FitsSection(*image, *info)) {
                std::memcpy(image->GetBits(), DibBits(info), size_t(RowBytes(info->bmiHeader)));
                reused.TakeOver(*image);
            }
            GlobalUnlock(dib);
        }
    }
    if (!KeepAttribute || !image) RenewImage(true);
    if (reused.GetHandle()) {
        image->SetImageFromSection(reused, true, true, image->GetAttributeList());
        imageTokens_.RevokeAll();  // new pixels, though in the same section
    } else {
        (void)given.Release();  // SetImageFromDib frees it when asked
        image->SetImageFromDib(dib, true, true, image->GetAttributeList(), ShouldDelete == VARIANT_TRUE);
    }
    imageTokens_.Sync(image);
    SetImageSize(image->Width(), image->Height());
    SetRoi(0, 0, 0, 0);       // the region's object and frame go too, not only the image's rectangle
    ApplyImageCalibration();  // labels of surviving objects follow the new spacing
    ViewChange();
    return S_OK;
}

HRESULT CImageCtrl::GetDib(LONG* hDib) {
    return Out(hDib, LONG(HasPixels(image) ? uint32_t(image->GetGlobalDib()) : 0u));
}

HRESULT CImageCtrl::GetPreviewDib(LONG, LONG* pVal) {
    return Out(pVal, LONG(HasPixels(image) ? uint32_t(image->GetPreviewDib()) : 0u));
}

HRESULT CImageCtrl::Duplicate(LONG* hBitmap, VARIANT*) {
    if (!hBitmap) return E_POINTER;
    if (HasPixels(image)) *hBitmap = LONG(uint32_t(image->DuplicateBitmap()));
    return S_OK;
}

HRESULT CImageCtrl::GetPicture(IPicture** result) {
    if (!result) return E_INVALIDARG;
    *result = nullptr;
    if (!HasPixels(image)) return Fail(u"No image");
    GdiObject copy(image->DuplicateBitmap());
    if (!copy) return S_OK;
    PICTDESC desc{};
    desc.cbSizeofstruct = sizeof desc;
    desc.picType = PICTYPE_BITMAP;
    desc.bmp.hbitmap = copy.Get();
    if (FAILED(OleCreatePictureIndirect(&desc, IID_IPicture, TRUE, reinterpret_cast<void**>(result))) || !*result) {
        *result = nullptr;
        return Fail(u"Unable to duplicate image");
    }
    (void)copy.Release();  // the picture owns it now (fOwn)
    return S_OK;
}

// ---- Drawing into and comparing with the image ----

HRESULT CImageCtrl::RenderFrom(LONG Handle, LONG xsrc, LONG ysrc, LONG widthsrc, LONG heightsrc, LONG xdest, LONG ydest,
                               LONG widthdest, LONG heightdest, VARIANT_BOOL smooth) {
    if (!HasPixels(image)) return Fail(u"Unable to render image");
    const HBITMAP source = HBITMAP(uint32_t(Handle));
    if (!IsDibSection(source)) return Fail(u"Invalid bitmap handle");
    if (!DrawImageRenderFrom(*image, source, int(xsrc), int(ysrc), int(widthsrc), int(heightsrc), int(xdest),
                             int(ydest), int(widthdest), int(heightdest), smooth == VARIANT_TRUE))
        return Fail(u"Unable to render image");
    imageTokens_.Sync(image);
    Invalidate(false);
    SetDirty(false);
    ViewChange();
    return S_OK;
}

HRESULT CImageCtrl::CompareTo(LONG pBitmapInfo, LONG pBitmapBits, LONG* reason, LONG* xdiff, LONG* ydiff,
                              VARIANT_BOOL* pVal) {
    if (!pVal) return E_POINTER;
    if (!pBitmapInfo || !pBitmapBits) return Fail(u"Other image data must be valid");
    if (!HasPixels(image) || !image->GetBits()) return Fail(u"No image loaded");
    imageTokens_.Sync(image);
    const BITMAPINFO* info = nullptr;
    const void* bits = nullptr;
    if (!ResolveOtherDib(pBitmapInfo, pBitmapBits, &info, &bits)) return Fail(u"Other image data must be valid");
    int r = 0, x = 0, y = 0;
    const bool equal = DibCompare(image->GetInfo(), image->GetBits(), info, bits, &r, &x, &y) != 0;
    *pVal = equal ? VARIANT_TRUE : VARIANT_FALSE;
    if (reason) *reason = r;
    if (xdiff) *xdiff = r == 6 ? x : 0;
    if (ydiff) *ydiff = r == 6 ? y : 0;
    return S_OK;
}

HRESULT CImageCtrl::CalculateMipImage(LONG pBitmapInfo, LONG pBitmapBits) {
    if (!HasPixels(image) || !pBitmapInfo || !pBitmapBits) return S_OK;
    imageTokens_.Sync(image);
    const BITMAPINFO* info = nullptr;
    const void* bits = nullptr;
    if (!ResolveOtherDib(pBitmapInfo, pBitmapBits, &info, &bits)) return E_INVALIDARG;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (image->BitsPerPixel() != h.biBitCount || image->Height() != h.biHeight || image->Width() != h.biWidth)
        return Fail(u"Invalid image dimensions");
    if (h.biBitCount < 8 || h.biBitCount > 16) return Fail(u"Image bit depth not supported");
    image->AccumulateMip(info, bits);
    return S_OK;
}

}  // namespace kivra
