/*
 * Draws the region over a yellow background, reports its destruction to its tool and ignores pen
 * changes once creation is over.
 */
#include "kivra/overlay/CDrawRoi.h"

#include "kivra/overlay/CDrawTool.h"

CDrawRoi::CDrawRoi() = default;
CDrawRoi::CDrawRoi(const RECT& r) : CPositionHolder(r) {}

CDrawRoi::~CDrawRoi() {
    if (CDrawTool* tool = GetTool()) tool->ObjectDeleted(this);
}

void CDrawRoi::Draw(HDC dc) {
    PrepareDC(dc);
    // OPAQUE mode makes the gaps of a broken pen line or hatch take the yellow background colour.
    int oldMode = SetBkMode(dc, OPAQUE);
    COLORREF oldColor = SetBkColor(dc, 0x0000FFFF);
    const RECT& r = Rect();
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SetBkColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    RestoreDC(dc);
}

void CDrawRoi::SetStyle(int style) {
    if (IsBeingCreated()) CPenHolder::SetStyle(style);
}

void CDrawRoi::SetColor(COLORREF color) {
    if (IsBeingCreated()) CPenHolder::SetColor(color);
}

void CDrawRoi::SetWidth(int width) {
    if (IsBeingCreated()) CPenHolder::SetWidth(width);
}
