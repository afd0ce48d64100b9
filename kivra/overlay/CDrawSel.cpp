/*
 * Draws the band with its own pen and a hollow brush, after putting the corners in order.
 */
#include "kivra/overlay/CDrawSel.h"

#include "platform/win32/gdi_owner.h"

CDrawSel::CDrawSel() = default;
CDrawSel::CDrawSel(const RECT& r) : CPositionHolder(r) {}

void CDrawSel::Draw(HDC dc) {
    RECT r = NormalizedRect(Rect());
    r.right -= 1;
    r.bottom -= 1;
    SelectedObject hollow(dc, GetStockObject(NULL_BRUSH));
    GdiObject dot(CreatePen(PS_DOT, 0, 0x0000FFFF));
    SelectedObject usePen(dc, dot.Get());
    // The gaps of a dotted pen take the background colour, black, only in OPAQUE mode.
    int oldMode = SetBkMode(dc, OPAQUE);
    COLORREF oldColor = SetBkColor(dc, 0);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SetBkColor(dc, oldColor);
    SetBkMode(dc, oldMode);
}
