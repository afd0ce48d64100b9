#include "kivra/overlay/CLineTool.h"

#include "kivra/overlay/CDrawArrow.h"
#include "kivra/overlay/CDrawCalibLine.h"
#include "kivra/overlay/ToolCursors.h"
#include "platform/win32/winuser.h"

CLineTool::CLineTool(CToolOwner* owner) : CShapeTool<CDrawLine>(owner), toolCursor_(LoadCursorA(0, IDC_CROSS)) {}

CDrawLine* CArrowTool::NewLine(const RECT& r) { return new CDrawArrow(r); }
CDrawLine* CArrowTool::NewLineFromPoints(const RECT& r) { return new CDrawArrow(r); }
CDrawLine* CCalibrationTool::NewLine(const RECT& r) { return new CDrawCalibLine(r); }
HCURSOR CCalibrationTool::GetCursor() { return LoadToolCursor(kCursorCalibration); }

void CCalibrationTool::StyleLine(CDrawLine* line) {
    line->SetTool(this);
    line->SetBeingCreated(true);
    // A thin dotted line whatever the LineWidth setting.
    line->CBrushHolder::SetStyle(BS_NULL);
    line->CPenHolder::SetWidth(1);
    line->CPenHolder::SetStyle(PS_DOT);
    line->CPenHolder::SetColor(GetOwner()->GetForeColor());
}

void CLineTool::SetToolCursor(HCURSOR cursor) {
    toolCursor_ = cursor;
    if (IsCapturing()) SetCursor(cursor);
}

CDrawObj* CLineTool::CreateObject(const RECT* logical, bool notify) {
    CDrawLine* line = NewLine(logical ? *logical : RECT{0, 0, 0, 0});
    StyleLine(line);
    GetOwner()->AddObject(line, notify, -1);
    return line;
}

CDrawObj* CLineTool::CreateObjectFromPoints(const int32_t* values, int32_t count, bool notify) {
    if (!values || count < 4) return nullptr;
    CDrawLine* line = NewLineFromPoints(GetRect());
    StyleNew(line, false);
    // Not in a layer yet: its bounds, from both points, need working out once.
    line->ReservePoints(2);
    line->AddPoint(POINT{values[0], values[1]}, false);
    line->AddPoint(POINT{values[2], values[3]}, true);
    GetOwner()->AddObject(line, notify, -1);
    line->SetBeingCreated(false);
    return line;
}

void CLineTool::OnMouseMove(UINT flags, POINT p) {
    SetToolCursor(LoadCursorA(0, IDC_CROSS));
    if (IsCreating()) {
        PassMoveToSelectTool(flags, p);
        return;
    }
    // Over an existing object the arrow shows that a click would select it.
    if (GetOwner()->FindObjectAt(ToLogical(p))) SetToolCursor(LoadCursorA(0, IDC_ARROW));
}

void CLineTool::OnLButtonDown(UINT flags, POINT point) {
    // A press during a click-click creation belongs to that creation.
    if (IsCreating()) return;
    CToolBase::OnLButtonDown(flags, point);
    POINT p = ToLogical(point);
    RECT r{p.x, p.y, p.x, p.y};
    auto* line = static_cast<CDrawLine*>(CreateObject(&r, false));
    BeginCreation(line);
    GetOwner()->SelectObject(line, false);
    // One unit long from the start, so the segment is never empty.
    line->AddPoint(p, true);
    line->AddPoint(POINT{p.x + 1, p.y}, true);
    HandOverToSelectTool(line->GetHandleCount(), POINT{p.x + 1, p.y});
}

void CLineTool::OnLButtonUp(UINT flags, POINT point) {
    CSelectTool* select = SelectToolOf(GetOwner());
    if (IsSmallClick(point)) {
        // A click on empty image starts a click-click segment; a click on
        // another object drops the segment and selects that object instead.
        if (!select || !select->CanDragAt(flags, point, Current())) return;
        if (CDrawLine* line = Current()) {
            RemoveObject(line, false);
            SetCurrent(nullptr);
        }
        select->OnLButtonDown(flags, point);
        GetOwner()->EndNewObject(true);
    }
    if (select) select->OnLButtonUp(flags, point);
    else StopCapture();
    FinishCreation();
}
