/*
 * Maintains one region of interest, drawn as a rectangle and passed on to the owner as the image's
 * region. A press replaces the existing region with an empty one and hands its corner to the
 * select tool. The release clips the result to the image before the owner takes it over, and
 * deleting the object clears the image's region again.
 */
#include "kivra/overlay/CRoiTool.h"

#include "platform/win32/wingdi.h"
#include "platform/win32/winuser.h"

HCURSOR CRoiTool::GetCursor() { return LoadCursorA(0, IDC_CROSS); }

void CRoiTool::RemoveCurrent() {
    CDrawRoi* roi = GetFirst();
    if (!roi) return;
    Remove(roi);
    // The tool lets go of the region before the owner deletes it, so neither the list nor the
    // current pointer is left dangling.
    if (Current() == roi) SetCurrent(nullptr);
    CDrawObj* doomed = roi;
    GetOwner()->DeleteObject(doomed, false);
}

CDrawObj* CRoiTool::CreateObject(const RECT* logical, bool notify) {
    CToolOwner* owner = GetOwner();
    // The old region goes before the new rectangle is checked, so passing the whole image, such as
    // 0,0,100,80 for a 100 by 80 image, just removes it.
    if (GetFirst()) {
        RemoveCurrent();
        SetCurrent(nullptr);
    }
    const RECT r = logical ? *logical : RECT{0, 0, 0, 0};
    const SIZE layout = owner->GetImageSize();
    // The whole image is no region.
    if (RectsEqual(r, RECT{0, 0, layout.cx, layout.cy})) return nullptr;
    auto* roi = new CDrawRoi(r);
    roi->SetTool(this);
    roi->SetBeingCreated(true);
    roi->CBrushHolder::SetStyle(BS_NULL);
    roi->CPenHolder::SetColor(0x00FF0000);
    roi->CPenHolder::SetStyle(PS_DOT);
    roi->CPenHolder::SetWidth(1);
    owner->AddObject(roi, notify, -1);
    Add(roi);
    roi->SetBeingCreated(false);
    return roi;
}

void CRoiTool::OnLButtonDown(UINT flags, POINT point) {
    // A second click finishes a click-move-click region.
    if (IsCreating()) return;
    CToolBase::OnLButtonDown(flags, point);
    POINT p = ToLogical(point);
    RECT r{p.x, p.y, p.x, p.y};
    auto* roi = static_cast<CDrawRoi*>(CreateObject(&r, false));
    if (!roi) return;
    SetCurrent(roi);
    GetOwner()->SelectObject(roi, false);
    HandOverToSelectTool(1, p);
}

void CRoiTool::OnLButtonUp(UINT flags, POINT point) {
    // After a small click the region stays current, so mouse moves go on sizing it until the next
    // release.
    if (IsSmallClick(point)) return;
    CToolOwner* owner = GetOwner();
    if (CSelectTool* select = SelectToolOf(owner)) select->OnLButtonUp(flags, point);
    else StopCapture();
    if (CDrawRoi* roi = Current()) {
        RECT r, clipped;
        roi->GetRect(r);
        const SIZE layout = owner->GetImageSize();
        const RECT image{0, 0, layout.cx, layout.cy};
        // In an image 100 wide, a region spanning 90..120 is cut to 90..100; one wholly outside
        // becomes the empty rectangle.
        if (!IntersectRect(&clipped, &r, &image)) clipped = RECT{0, 0, 0, 0};
        roi->SetRect(clipped);
        owner->Invalidate(false);
        roi->SetBeingCreated(false);
        owner->SetRoiFromObject(roi, true);
        SetCurrent(nullptr);
    }
}

void CRoiTool::ObjectDeleted(CDrawObj* object) {
    // Walks a copy, because Remove changes the list being searched.
    for (CDrawRoi* roi : std::list<CDrawRoi*>(GetList()))
        if (static_cast<CDrawObj*>(roi) == object) Remove(roi);
    if (Current() && static_cast<CDrawObj*>(Current()) == object) SetCurrent(nullptr);
    // Deleting the region clears the image's region of interest.
    GetOwner()->SetImageRoi(RECT{0, 0, 0, 0}, true);
}
