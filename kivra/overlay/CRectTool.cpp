/*
 * Draws box shapes by creating an empty rectangle at the press point and letting the select tool
 * drag its corner. A release after a real drag finishes the shape, while a small click leaves it
 * in creation so that a second click can end it. The CreateObjectFromPoints methods build the same
 * shapes from numbers, without the mouse.
 */
#include "kivra/overlay/CRectTool.h"

#include "platform/win32/winuser.h"

template <class T>
HCURSOR CBoxShapeTool<T>::GetCursor() {
    return LoadCursorA(0, IDC_CROSS);
}

template <class T>
void CBoxShapeTool<T>::OnLButtonDown(UINT flags, POINT point) {
    // The second press of a click-move-click must not start another shape; its release finishes
    // the current one.
    if (this->IsCreating()) return;
    CToolBase::OnLButtonDown(flags, point);
    POINT p = this->ToLogical(point);
    RECT r{p.x, p.y, p.x, p.y};
    auto* shape = static_cast<T*>(CreateObject(&r, false));
    this->BeginCreation(shape);
    this->GetOwner()->SelectObject(shape, false);
    // Handle 1 is the right-bottom corner; the select tool normalises on release.
    this->HandOverToSelectTool(1, p);
}

template <class T>
void CBoxShapeTool<T>::OnLButtonUp(UINT flags, POINT point) {
    // A small click goes on drawing: the corner follows the mouse to the next click.
    if (CToolBase::IsSmallClick(point) && !SmallClickFinishes(this->Current())) return;
    if (CSelectTool* select = SelectToolOf(this->GetOwner())) select->OnLButtonUp(flags, point);
    else this->StopCapture();
    this->FinishCreation();
}

// The member templates are defined in this source file, so each element type in use has to be
// instantiated here.
template class CBoxShapeTool<CDrawRect>;
template class CBoxShapeTool<CDrawRRect>;

CDrawObj* CRectTool::CreateObjectFromPoints(const int32_t* values, int32_t count, bool notify) {
    if (!values || count < 4) return nullptr;
    RECT r{values[0], values[1], values[2], values[3]};
    auto* shape = static_cast<CDrawRect*>(CreateObject(&r, notify));
    // No mouse release will follow to finish this shape, so creation ends here.
    shape->SetBeingCreated(false);
    return shape;
}

CDrawObj* CRRectTool::CreateObjectFromPoints(const int32_t* values, int32_t count, bool notify) {
    if (!values || count < 6) return nullptr;
    RECT r{values[0], values[1], values[2], values[3]};
    auto* shape = static_cast<CDrawRRect*>(CreateObject(&r, notify));
    shape->SetCornerSize(values[4], values[5]);
    shape->SetBeingCreated(false);
    return shape;
}
