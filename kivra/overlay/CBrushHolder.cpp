/*
 * Describes a brush in a LOGBRUSH and turns it into a GDI handle on demand.
 */
#include "kivra/overlay/CBrushHolder.h"

CBrushHolder::CBrushHolder() : brush_{BS_NULL, 0xFFFFFF, 0} {}

CBrushHolder::~CBrushHolder() { Release(); }

void CBrushHolder::ReleaseHandle() { Release(); }

HBRUSH CBrushHolder::GetBrush() {
    // The description is read only here, with no use open. A style or colour set while the brush
    // is in use therefore leaves the current handle unchanged.
    if (useCount_ == 0) handle_.Reset(CreateBrushIndirect(&brush_));
    AddRef();
    return handle_.Get();
}

void CBrushHolder::SetStyle(int style) {
    brush_.lbStyle = UINT(style);
    brush_.lbHatch = HS_BDIAGONAL;
}
void CBrushHolder::SetColor(COLORREF color) { brush_.lbColor = color; }
int CBrushHolder::GetStyle() const { return int(brush_.lbStyle); }
COLORREF CBrushHolder::GetColor() const { return brush_.lbColor; }
bool CBrushHolder::IsFilled() const { return brush_.lbStyle != BS_NULL; }
void CBrushHolder::SetFilled(bool filled) { brush_.lbStyle = filled ? BS_SOLID : BS_NULL; }
void CBrushHolder::SetHollow() { SetStyle(BS_NULL); }
