/*
 * Turns one click into a polygon: the pixel format picks a CFill variant, its runs become an
 * outline, and the outline's points go into a new object handed to the owner. A click outside the
 * image, or an image without accessible pixels, ends before anything is created.
 */
#include "kivra/overlay/CWandTool.h"

#include <memory>
#include <vector>

#include "kivra/overlay/CDrawPlyg.h"
#include "kivra/overlay/CFill.h"
#include "kivra/overlay/CToolOwner.h"
#include "platform/win32/winuser.h"

void CWandTool::OnLButtonDown(UINT, POINT point) {
    CToolOwner* owner = GetOwner();
    BITMAPINFOHEADER* header = nullptr;
    void* bits = nullptr;
    bool isSigned = false, isGray = false;
    if (!owner->GetImagePixels(&header, &bits, &isSigned, &isGray) || !header || !bits) return;
    POINT p = ToLogical(point);
    // A negative biHeight marks a DIB stored top row first; the number of rows is its absolute
    // value.
    const int32_t w = header->biWidth, h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    if (p.x < 0 || p.y < 0 || p.x >= w || p.y >= h) return;
    const int32_t tolerance = owner->GetWandPrecision();
    std::unique_ptr<CFill> fill;
    switch (header->biBitCount) {
    case 32: fill = std::make_unique<CFillBGRA>(header, bits, tolerance); break;
    case 24: fill = std::make_unique<CFillBGR>(header, bits, tolerance); break;
    case 16: fill = std::make_unique<CFillGray16>(header, bits, tolerance, isSigned); break;
    // Eight-bit pixels are either grey values or palette indexes; for the latter the colour table
    // is read right behind the header, biSize bytes from its start.
    case 8:
        if (isGray) fill = std::make_unique<CFillGray>(header, bits, tolerance);
        else
            fill = std::make_unique<CFillPalette>(
                header, bits, tolerance,
                reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(header) + header->biSize));
        break;
    default: return;  // fewer than 8 bits per pixel: nothing
    }
    HCURSOR previous = SetCursor(LoadCursorA(0, IDC_WAIT));
    std::vector<POINT> outline;
    if (fill->Fill(p.x, p.y) > 0) BuildOutline(fill->GetRuns(), outline);
    fill.reset();
    auto* polygon = new CDrawPlyg(RECT{0, 0, 0, 0});
    // The flag stays set while the polygon is added, styled, filled with points and selected, and
    // is cleared just before EndNewObject.
    polygon->SetBeingCreated(true);
    owner->AddObject(polygon, false, -1);
    polygon->CPenHolder::SetColor(owner->GetForeColor());
    polygon->CPenHolder::SetWidth(owner->GetLineWidth());
    for (POINT q : outline) polygon->AddPoint(q, false);
    // The polygon began with an empty rectangle, so its bounds are worked out once all points are
    // in.
    polygon->RecalcBounds();
    owner->SelectObject(polygon, false);
    SetCursor(previous);
    polygon->SetBeingCreated(false);
    owner->EndNewObject(false);
}
