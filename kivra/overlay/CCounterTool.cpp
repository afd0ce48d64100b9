/*
 * Places a mark and its text label with one click. The press creates the mark through the
 * subclass's CreateObject, builds a label from the mark's text, adds it to the owner after the
 * mark and hands the mouse to the select tool. The release ends the creation state. The tool keeps
 * pointers to its marks, so ObjectDeleted has to drop a deleted one from both the list and the
 * current mark.
 */
#include "kivra/overlay/CCounterTool.h"

#include "kivra/overlay/CDrawText.h"
#include "kivra/overlay/CFontHolder.h"
#include "kivra/overlay/CVecPoints.h"
#include "platform/win32/wingdi.h"
#include "platform/win32/winuser.h"

template <class T>
HCURSOR CMarkTool<T>::GetCursor() {
    return LoadCursorA(0, IDC_CROSS);
}

template <class T>
void CMarkTool<T>::StyleMark(T* mark) {
    CToolOwner* owner = this->GetOwner();
    mark->SetTool(this);
    // Stays set until OnLButtonUp, or until CreateObjectFromPoints clears it.
    mark->SetBeingCreated(true);
    mark->CBrushHolder::SetStyle(BS_NULL);
    mark->CPenHolder::SetColor(owner->GetForeColor());
    mark->CPenHolder::SetWidth(owner->GetLineWidth());
}

template <class T>
void CMarkTool<T>::OnLButtonDown(UINT flags, POINT point) {
    CToolBase::OnLButtonDown(flags, point);
    CToolOwner* owner = this->GetOwner();
    POINT p = this->ToLogical(point);
    RECT r = MarkRect(p);
    auto* mark = static_cast<T*>(this->CreateObject(&r, false));
    if (!mark) return;
    this->BeginCreation(mark);
    // Read after CreateObject, because a position mark receives its number there. The label's
    // rectangle is then measured from this text.
    const std::string text = LabelText(mark);
    RECT lr;
    mark->GetLabelRect(lr, text.c_str(), true);
    auto* label = new CDrawText(lr);
    // The label gets a font holder of its own, built from the owner's, rather than a pointer to
    // the shared one.
    if (CFontHolder* font = owner->GetFont()) label->SetFontHolder(new CFontHolder(*font, 1.0f));
    label->SetTextColor(owner->GetForeColor());
    label->SetBackColor(0x00FFFFFF);
    label->SetTransparent(owner->GetFontTransparency());
    label->SetText(text.c_str());
    label->SetLabelType(plkLabelText);
    mark->SetLabel(label);
    owner->AddObject(label, false, -1);
    if (mark->GetType() == plkToolPosition) owner->InvalidateObject(mark);
    owner->FireNewObject(mark->GetId());
    owner->SelectObject(mark, false);
    // Moves do nothing with these tools: the mark is not dragged.
    this->HandOverToSelectTool(1, p);
}

template <class T>
void CMarkTool<T>::OnLButtonUp(UINT flags, POINT point) {
    if (T* mark = this->Current()) {
        mark->SetBeingCreated(false);
        // The newest object is the label, so NewObject fires for it too.
        this->GetOwner()->EndNewObject(false);
        this->SetCurrent(nullptr);
    }
    CToolBase::OnLButtonUp(flags, point);
}

template <class T>
void CMarkTool<T>::ObjectDeleted(CDrawObj* object) {
    // Walks a copy of the list, since Remove changes the original during the loop.
    for (T* mark : std::list<T*>(this->GetList()))
        if (static_cast<CDrawObj*>(mark) == object) this->Remove(mark);
    if (this->Current() && static_cast<CDrawObj*>(this->Current()) == object) this->SetCurrent(nullptr);
}

template class CMarkTool<CDrawCounter>;
template class CMarkTool<CDrawPosition>;

CDrawObj* CCounterTool::CreateObject(const RECT* logical, bool notify) {
    auto* mark = new CDrawCounter(logical ? *logical : RECT{0, 0, 0, 0});
    StyleMark(mark);
    // The host's counter, once it has named one, gives style, colour and thickness.
    if (CToolOwner* owner = GetOwner(); owner->HasActiveCounter()) {
        // These values replace the ones StyleMark took from the owner, so they must be set after
        // it.
        mark->SetStyle(owner->GetActiveCounterStyle());
        mark->CPenHolder::SetColor(owner->GetActiveCounterColor());
        mark->CPenHolder::SetWidth(ClampPenWidth(owner->GetActiveCounterThickness()));
    }
    GetOwner()->AddObject(mark, notify, -1);
    return mark;
}

RECT CPositionTool::MarkRect(POINT p) {
    SIZE s = GetOwner()->GetPositionSize();
    // The halves are rounded down, but the full size is kept: a size of 15 and a click at 100 give
    // 93 to 108.
    const LONG l = p.x - s.cx / 2, t = p.y - s.cy / 2;
    return RECT{l, t, l + s.cx, t + s.cy};
}

CDrawObj* CPositionTool::CreateObject(const RECT* logical, bool notify) {
    CToolOwner* owner = GetOwner();
    auto* mark = new CDrawPosition(logical ? *logical : RECT{0, 0, 0, 0});
    StyleMark(mark);
    mark->CDrawPosition::SetStyle(owner->GetPositionStyle());
    RECT r;
    // The number is chosen before AddObject, so the new mark does not count itself. The
    // rectangle's width serves as the size in the comparison.
    mark->GetRect(r);
    // One more than the highest number among the marks that look the same.
    mark->SetNumber(owner->NextPositionNumber(mark->GetStyle(), r.right - r.left, mark->CPenHolder::GetColor(),
                                              mark->CPenHolder::GetWidth()));
    owner->AddObject(mark, notify, -1);
    return mark;
}

CDrawObj* CPositionTool::CreateObjectFromPoints(const int32_t* values, int32_t count, bool notify) {
    if (!values || count < 2) return nullptr;
    RECT r = MarkRect(POINT{values[0], values[1]});
    auto* mark = static_cast<CDrawPosition*>(CreateObject(&r, notify));
    // CreateObject left the mark in its creation state, and no mouse release follows here to end
    // it.
    mark->SetBeingCreated(false);
    return mark;
}
