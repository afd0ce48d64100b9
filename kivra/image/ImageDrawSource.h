// The image object as painting sees it; the painting itself needs the tool
// owner's view mapping and so lives in the overlay layer (DrawImageOnDC).
#pragma once

#include "platform/win32/wingdi.h"

// What the painting needs of the image object.
class IImageDrawSource {
public:
    virtual ~IImageDrawSource() = default;
    // The stored bitmap; null means there is nothing to draw.
    virtual HBITMAP GetStoredBitmap() = 0;
    // Brings the display image up to date (rebuilt only when dirty).
    virtual void BuildDisplay(HDC dc) = 0;
    // The display image's bits, header and palette; false when there is none.
    virtual bool GetDisplayDib(const BITMAPINFO** info, const void** bits, HPALETTE* palette) = 0;
    // The stored image's bits, header and palette.
    virtual bool GetStoredDib(const BITMAPINFO** info, const void** bits, HPALETTE* palette) = 0;
    // The DICOM overlay planes, on top of the image.
    virtual void DrawOverlayPlanes(HDC dc, COLORREF color) = 0;
    // The image object's rectangle in logical coordinates.
    virtual RECT GetLogicalRect() = 0;
};

// The colour of the DICOM overlay planes.
constexpr COLORREF kOverlayPlaneColor = 0x00FF00FF;  // RGB(255, 0, 255)
