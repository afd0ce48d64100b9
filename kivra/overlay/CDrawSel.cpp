#include "kivra/overlay/CDrawSel.h"

CDrawSel::CDrawSel() = default;
CDrawSel::CDrawSel(const RECT& r) : CPositionHolder(r) {}

void CDrawSel::Draw(HDC dc) {
    RECT r = NormalizedRect(Rect());
    r.right -= 1;
    r.bottom -= 1;
    HGDIOBJ oldBrush = ::SelectObject(dc, GetStockObject(NULL_BRUSH));
    HPEN dot = CreatePen(PS_DOT, 0, 0x0000FFFF);
    HGDIOBJ oldPen = ::SelectObject(dc, dot);
    int oldMode = SetBkMode(dc, OPAQUE);
    COLORREF oldColor = SetBkColor(dc, 0);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SetBkColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    ::SelectObject(dc, oldPen);
    DeleteObject(dot);
    ::SelectObject(dc, oldBrush);
}
