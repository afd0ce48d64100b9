// Burning the overlay into the image pixels: Embed draws objects, overlay
// planes and corner texts into an 8-bit (grey) or 24-bit copy of the image;
// EmbedObjects draws the objects only and keeps the bit depth. Either way the
// objects are gone afterwards: they are part of the pixels now.
#include "kivra/control/CImageCtrl.h"
#include "kivra/image/CDrawImage.h"
#include "kivra/image/CDrawImageOperations.h"
#include "kivra/pixels/CDibSectionLite.h"
#include "kivra/pixels/Dib.h"
#include "kivra/overlay/CTopText.h"
#include "platform/win32/windows.h"

namespace kivra {

namespace {

// Whether a copy of the section is the section itself, header and all (a copy
// turns a top-down section bottom-up and sets its size field).
bool CopiesAsIs(const CDibSectionLite& d) {
    const BITMAPINFOHEADER& h = d.GetInfo()->bmiHeader;
    return h.biSize == sizeof(BITMAPINFOHEADER) && h.biHeight > 0 && h.biClrUsed <= 256 &&
           DibColorCount(d.GetInfo()) <= 256 && h.biSizeImage == DWORD(DibStride(d.GetInfo())) * DWORD(h.biHeight);
}

}  // namespace

HRESULT CImageCtrl::BurnObjects(bool everything) {
    const bool asIs = everything && image->IsOwner() && CopiesAsIs(*image);
    if (asIs) {
        SetRoi(0, 0, 0, 0);  // as below, before asking what there is to burn
        if (NothingToBurn()) {
            // Nothing would be drawn on the copy (an album's thumbnail): the
            // pixels stay, with the set-up that taking a copy over gives.
            DeleteAllQuiet();
            image->SetUpAgain();
            Invalidate(false);
            return S_OK;
        }
    }
    CDibSectionLite copy(*image);
    if (!copy.GetHandle()) return E_OUTOFMEMORY;
    OwnedDC mem(CreateCompatibleDC(0));
    if (!mem) return E_OUTOFMEMORY;
    const HDC dc = mem.Get();
    HGDIOBJ oldBitmap = ::SelectObject(dc, copy.GetHandle());
    HPALETTE oldPalette = 0;
    if (HPALETTE pal = image->GetPalette()) {
        oldPalette = SelectPalette(dc, pal, FALSE);
        RealizePalette(dc);
    }
    const bool thumbnail = everything && GetThumbnailMode();
    if (thumbnail) {
        SetMapMode(dc, MM_ISOTROPIC);
        SetWindowExtEx(dc, GetImageSize().cx, GetImageSize().cy, nullptr);
        SetViewportExtEx(dc, image->Width(), image->Height(), nullptr);
    }
    // The region of interest becomes the whole image (its object is burned with the rest).
    if (!asIs) SetRoi(0, 0, 0, 0);
    if (everything && image->GetShowDicomOverlay())
        image->DrawOverlayPlanes(dc, image->BitsPerPixel() == 8 ? 0x00FFFFFF : 0x00FF00FF);
    if (!everything || ObjectsVisible) DrawObjects(dc, 0, !everything);
    if (ScoutLinesVisible) DrawObjects(dc, 1, false);
    if (everything && ShowTopText && topTextList) {
        const SIZE layout = GetImageSize();
        if (thumbnail) SetImageSize(image->Width(), image->Height());
        topTextList->Draw(dc, true);
        if (thumbnail) SetImageSize(layout.cx, layout.cy);
    }
    GdiFlush();
    if (oldPalette) SelectPalette(dc, oldPalette, FALSE);
    ::SelectObject(dc, oldBitmap);
    mem.Reset();
    DeleteAllQuiet();
    if (everything) {
        image->SetImageFromSection(copy, false, true, image->GetAttributeList());
    } else {
        image->TakeOver(copy);
        image->InvalidateDisplay();
    }
    Invalidate(false);
    return S_OK;
}

// Whether burning everything in draws no pixel: no overlay plane shown, no
// object, no scout line and no top text.
bool CImageCtrl::NothingToBurn() const {
    if (image->GetShowDicomOverlay() && image->OverlayCount() > 0) return false;
    if (ObjectsVisible && !GetLayer(0).empty()) return false;
    if (ScoutLinesVisible && !GetLayer(1).empty()) return false;
    return !(ShowTopText && topTextList && topTextList->IsShown() && !topTextList->Entries().empty());
}

HRESULT CImageCtrl::Embed() {
    if (!image || !image->GetHandle()) return S_OK;
    const int bits = image->BitsPerPixel();
    if (image->IsGray() && bits > 8) {
        if (!DrawImageConvert(*image, 8, true)) return E_OUTOFMEMORY;
    } else if (!image->IsGray() && bits == 16) {
        if (!DrawImageConvert(*image, 24, false)) return E_OUTOFMEMORY;
    }
    return BurnObjects(true);
}

HRESULT CImageCtrl::EmbedObjects() {
    if (!image || !image->GetHandle()) return S_OK;
    const int bits = image->BitsPerPixel();
    if ((image->IsGray() && bits > 8) || (!image->IsGray() && bits == 16)) return S_OK;
    if (GetLayer(0).empty() && !(ScoutLinesVisible && !GetLayer(1).empty())) return S_OK;
    return BurnObjects(false);
}

}  // namespace kivra
