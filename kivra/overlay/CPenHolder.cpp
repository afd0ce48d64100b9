/*
 * Describes a pen in a LOGPEN and creates the GDI handle from it only when GetPen is called with
 * no use counted.
 */
#include "kivra/overlay/CPenHolder.h"

CPenHolder::CPenHolder() : pen_{PS_SOLID, {1, 1}, 0} {}

CPenHolder::~CPenHolder() { Release(); }

void CPenHolder::ReleaseHandle() { Release(); }

HPEN CPenHolder::GetPen() {
    // The setters change pen_ alone, so a handle in use keeps its old look until GetPen runs with
    // a count of zero.
    if (useCount_ == 0) handle_.Reset(CreatePenIndirect(&pen_));
    AddRef();
    return handle_.Get();
}

void CPenHolder::SetStyle(int style) { pen_.lopnStyle = UINT(style); }
void CPenHolder::SetColor(COLORREF color) { pen_.lopnColor = color; }
void CPenHolder::SetWidth(int width) { pen_.lopnWidth = {width, width}; }
int CPenHolder::GetStyle() const { return int(pen_.lopnStyle); }
COLORREF CPenHolder::GetColor() const { return pen_.lopnColor; }
int CPenHolder::GetWidth() const { return pen_.lopnWidth.x; }
int CPenHolder::GetPenWidth() const { return GetWidth(); }
bool CPenHolder::IsVisible() const { return pen_.lopnStyle != PS_NULL; }
void CPenHolder::Hide() { SetStyle(PS_NULL); }
// Visibility is stored as the style itself, so showing the pen makes it solid whatever style it
// had before.
void CPenHolder::SetVisible(bool visible) { SetStyle(visible ? PS_SOLID : PS_NULL); }
