/*
 * Creates a probe on a press by borrowing a rectangle-family tool, then gives it the hollow dotted
 * look and the probe mark. The borrowed tool makes the object and takes it as its own current one,
 * so later mouse messages are forwarded there instead of being handled here. The shape tool is
 * looked up afresh for each message, and messages without one are dropped, apart from the release
 * and Cancel, which fall back to the base class.
 */
#include "kivra/overlay/CProbeTool.h"

#include "kivra/overlay/CRectTool.h"
#include "kivra/overlay/CToolOwner.h"
#include "platform/win32/wingdi.h"
#include "platform/win32/winuser.h"

// A cross-cast between unrelated bases: CProbeShapeTool is a second base of the box tools, so this
// needs dynamic_cast, which also turns a null tool into null.
CProbeShapeTool* CProbeTool::ShapeOf(CDrawTool* tool) { return dynamic_cast<CProbeShapeTool*>(tool); }

CDrawTool* CProbeTool::GetShapeTool() {
    CToolOwner* owner = GetOwner();
    CDrawTool* tool = owner->GetProbeTool();
    // Only a rectangle-family tool can draw a probe; any other id falls back
    // to the default shape rather than being used as one.
    if (!ShapeOf(tool)) tool = owner->FindTool(plkToolEllipse);
    return ShapeOf(tool) ? tool : nullptr;
}

void CProbeTool::ApplyProbeSettings(CDrawObj* probe) {
    probe->CBrushHolder::SetStyle(BS_NULL);
    probe->CPenHolder::SetStyle(PS_DOT);
    probe->CPenHolder::SetWidth(1);
    // The mark matters beyond the look: CRectTool lets a small click finish a shape only when it
    // is a probe, so without it the probe would stay in creation after a plain click.
    if (auto* status = dynamic_cast<CObjStatusHolder*>(probe)) status->SetProbe(true);
}

void CProbeTool::OnLButtonDown(UINT flags, POINT point) {
    CToolBase::OnLButtonDown(flags, point);
    CToolOwner* owner = GetOwner();
    POINT p = ToLogical(point);
    SIZE s = owner->GetProbeSize();
    // Integer halves centre the probe on the point: at x 50 a width of 5 gives 48..52, so an odd
    // size comes out one unit smaller.
    RECT r{p.x - s.cx / 2, p.y - s.cy / 2, p.x + s.cx / 2, p.y + s.cy / 2};
    CDrawTool* tool = GetShapeTool();
    CDrawObj* probe = tool ? ShapeOf(tool)->StartProbe(r) : nullptr;
    if (!probe) return;
    ApplyProbeSettings(probe);
    owner->SelectObject(probe, false);
    // The probe follows the mouse until the release.
    Drag().selectMode = kSelectMove;
    Drag().dragHandle = 0;
    // Moves are measured from the press point, so the first one shifts the probe by the distance
    // travelled since then.
    Drag().lastLogical = p;
}

CDrawObj* CProbeTool::CreateObjectFromPoints(const int32_t* values, int32_t count, bool notify) {
    CDrawTool* tool = GetShapeTool();
    CDrawObj* probe = tool ? tool->CreateObjectFromPoints(values, count, notify) : nullptr;
    if (probe) ApplyProbeSettings(probe);
    return probe;
}

// The do/while wrapper makes the macro a single statement that takes its semicolon like a call.
#define FORWARD(call)                                     \
    do {                                                  \
        if (CDrawTool* tool = GetShapeTool()) tool->call; \
    } while (0)

void CProbeTool::OnMouseMove(UINT flags, POINT p) { FORWARD(OnMouseMove(flags, p)); }
void CProbeTool::OnLButtonDblClk(UINT flags, POINT p) { FORWARD(OnLButtonDblClk(flags, p)); }
void CProbeTool::OnLButtonUp(UINT flags, POINT p) {
    // The press runs the base handler before it looks for a shape tool, so without one the release
    // has to end the capture here.
    if (CDrawTool* tool = GetShapeTool()) tool->OnLButtonUp(flags, p);
    else StopCapture();
}
void CProbeTool::OnRButtonDown(UINT flags, POINT p) { FORWARD(OnRButtonDown(flags, p)); }
void CProbeTool::OnRButtonUp(UINT flags, POINT p) { FORWARD(OnRButtonUp(flags, p)); }
void CProbeTool::OnRButtonDblClk(UINT flags, POINT p) { FORWARD(OnRButtonDblClk(flags, p)); }
void CProbeTool::OnButtonDown(int b, UINT flags, POINT p) { FORWARD(OnButtonDown(b, flags, p)); }
void CProbeTool::OnButtonUp(int b, UINT flags, POINT p) { FORWARD(OnButtonUp(b, flags, p)); }
void CProbeTool::OnButtonDblClk(int b, UINT flags, POINT p) { FORWARD(OnButtonDblClk(b, flags, p)); }
void CProbeTool::OnMouseWheel(UINT keys, int delta, POINT p) { FORWARD(OnMouseWheel(keys, delta, p)); }
void CProbeTool::Cancel() {
    if (CDrawTool* tool = GetShapeTool()) tool->Cancel();
    else CToolBase::Cancel();
}
HCURSOR CProbeTool::GetCursor() { return LoadCursorA(0, IDC_CROSS); }
