/*
 * Paints an image through the mapping already set on the device context. The stretch mode is
 * chosen from the zoom, the source builds its display version, and that DIB, or the stored one if
 * there is none, is drawn before the overlay planes, which therefore lie on top.
 */
#include "kivra/overlay/DrawImageOnDC.h"

#include <cmath>

#include "kivra/overlay/CToolOwner.h"

int ChooseImageStretchMode(HDC dc, CToolOwner* owner, float z) {
    bool palette = (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0;
    bool noSmooth = owner && owner->GetNoSmoothing();
    bool noSmoothDown = owner && owner->GetNoSmoothingOnZoomDown();
    // At a zoom within 0.001 of 1 there is nothing to smooth. At 0.5 either owner switch turns
    // smoothing off, at 2.0 only GetNoSmoothing does.
    if (palette || std::fabs(z - 1.0f) < 0.001f || (z < 1.0f && (noSmoothDown || noSmooth)) || (z >= 1.0f && noSmooth))
        return COLORONCOLOR;
    return HALFTONE;
}

void DrawImageOnDC(HDC dc, IImageDrawSource& source, CToolOwner* owner) {
    HBITMAP stored = source.GetStoredBitmap();
    if (!stored) return;  // read through its DIB below: no DC needs to hold it

    float z = 1.0f;
    if (owner) z = owner->GetStretch() ? owner->GetEffectiveZoom(dc) : owner->GetZoom();
    int mode = ChooseImageStretchMode(dc, owner, z);
    SetStretchBltMode(dc, mode);
    // GDI requires the brush origin to be set after choosing HALFTONE, or the halftone brushes may
    // be misaligned.
    if (mode == HALFTONE) SetBrushOrgEx(dc, 0, 0, nullptr);

    source.BuildDisplay(dc);

    const BITMAPINFO* info = nullptr;
    const void* bits = nullptr;
    HPALETTE displayPal = 0, storedPal = 0;
    bool haveDisplay = source.GetDisplayDib(&info, &bits, &displayPal);
    const BITMAPINFO* sInfo = nullptr;
    const void* sBits = nullptr;
    bool haveStored = source.GetStoredDib(&sInfo, &sBits, &storedPal);
    if (!haveDisplay) {
        info = sInfo;
        bits = sBits;
    }

    HPALETTE oldPal = 0;
    bool paletteDevice = (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0;
    if (paletteDevice) {
        // The display palette goes first; the stored one serves when the display version brings
        // none.
        HPALETTE use = displayPal ? displayPal : storedPal;
        if (use) {
            oldPal = SelectPalette(dc, use, FALSE);
            RealizePalette(dc);
        }
    }

    RECT paint = owner ? owner->GetPaintRect() : RECT{0, 0, 0, 0};
    RECT logical = source.GetLogicalRect();
    RECT dev = logical;
    if (owner) owner->LogicalToDeviceRect(dev);
    RECT meet;
    // The intersection only decides whether to draw: the whole image is sent even if a corner of
    // it shows, and clipping is left to the device context.
    if ((haveDisplay || haveStored) && info && bits && IntersectRect(&meet, &paint, &dev)) {
        int w = info->bmiHeader.biWidth;
        int h = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
        StretchDIBits(dc, 0, 0, w, h, 0, 0, w, h, bits, info, DIB_RGB_COLORS, SRCCOPY);
    }

    source.DrawOverlayPlanes(dc, kOverlayPlaneColor);

    // Only a palette device sets oldPal, so elsewhere there is nothing to put back.
    if (oldPal) SelectPalette(dc, oldPal, FALSE);
}
