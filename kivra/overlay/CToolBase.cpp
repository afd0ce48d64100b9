/*
 * Holds the press, capture and auto-scroll behaviour that tools inherit. A press records its point
 * and flags in the one drag state of the process, captures the mouse and starts a timer. While the
 * pointer is near or beyond the window's edge, each tick pans the view and sends the tool a move.
 * The release handlers and Cancel go through StopCapture, which kills the timer and gives the
 * capture back.
 */
#include "kivra/overlay/CToolBase.h"

#include <cstdlib>

#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CToolOwner.h"
#include "platform/win32/winuser.h"

namespace {

ToolDragState g_drag;
int32_t g_captureTimer = 0;

}  // namespace

ToolDragState& CToolBase::Drag() { return g_drag; }
int32_t& CToolBase::CaptureTimer() { return g_captureTimer; }

// Both axes must stay below 5: after a press at (100, 100), a release at (104, 96) is a small
// click and one at (105, 100) is not.
bool CToolBase::IsSmallClick(POINT p) {
    return std::abs(p.x - g_drag.downPoint.x) < 5 && std::abs(p.y - g_drag.downPoint.y) < 5;
}

void CToolBase::RecordPress(UINT flags, POINT p) {
    g_drag.downFlags = flags;
    g_drag.downPoint = p;
    g_drag.lastPoint = p;
}

POINT CToolBase::ToLogical(POINT device) {
    GetOwner()->DeviceToLogicalPoint(device);
    return device;
}

void CToolBase::OnMouseMove(UINT, POINT p) { g_drag.lastPoint = p; }

void CToolBase::OnLButtonDown(UINT flags, POINT p) {
    RecordPress(flags, p);
    StartCapture();
}

// The qualified call stays in this class, so a derived tool's own press handler does not run for
// the double click.
void CToolBase::OnLButtonDblClk(UINT flags, POINT p) { CToolBase::OnLButtonDown(flags, p); }
void CToolBase::OnLButtonUp(UINT, POINT) { StopCapture(); }
void CToolBase::OnRButtonUp(UINT, POINT) { StopCapture(); }
void CToolBase::OnButtonDown(int, UINT flags, POINT p) { CToolBase::OnLButtonDown(flags, p); }
void CToolBase::OnButtonUp(int, UINT, POINT) { StopCapture(); }
void CToolBase::OnButtonDblClk(int button, UINT flags, POINT p) { CToolBase::OnButtonDown(button, flags, p); }

void CToolBase::OnRButtonDown(UINT flags, POINT p) {
    StartCapture();
    RecordPress(flags, p);
    CToolOwner* owner = GetOwner();
    CDrawObj* o = owner->FindObjectAt(ToLogical(p));
    if (o && !owner->IsSelected(o)) owner->SelectObject(o, false);
    owner->Invalidate(false);
}

bool CToolBase::IsCapturing() {
    CToolOwner* owner = GetOwner();
    if (!owner) return false;
    HWND w = owner->GetHwnd();
    return w && GetCapture() == w;
}

void CToolBase::StartCapture() {
    HWND w = GetOwner()->GetHwnd();
    if (!w) return;
    // A press while the timer runs does not start a second one.
    if (g_captureTimer == 0) {
        g_captureTimer = int32_t(kCaptureTimerId);
        SetTimer(w, kCaptureTimerId, kCaptureTimerMs, nullptr);
    }
    SetCapture(w);
}

void CToolBase::StopCapture() {
    HWND w = GetOwner()->GetHwnd();
    if (!w) return;
    if (g_captureTimer != 0) {
        KillTimer(w, UINT_PTR(g_captureTimer));
        g_captureTimer = 0;
    }
    if (IsCapturing()) ReleaseCapture();
}

void CToolBase::OnTimer() {
    HWND w = GetOwner()->GetHwnd();
    if (!w || g_captureTimer == 0) return;
    POINT p{0, 0};
    GetCursorPos(&p);
    ScreenToClient(w, &p);
    RECT r{0, 0, 0, 0};
    GetClientRect(w, &r);
    // The pan zone starts 10 pixels inside the window. In a client area 800 wide the limits are 10
    // and 790: a pointer at x 795 gives dx = -10, one at x 4 gives dx = 10.
    InflateRect(&r, -10, -10);
    int dx = 0, dy = 0;
    if (p.x < r.left) dx = 10;
    if (p.x > r.right) dx = -10;
    if (p.y < r.top) dy = 10;
    if (p.y > r.bottom) dy = -10;
    if (dx == 0 && dy == 0) return;
    GetOwner()->PanBy(dx, dy, true);
    // After the pan the same device point lies over another image point, so the tool gets a move
    // although the mouse stood still. The flags are 0: a handler that tests MK_LBUTTON sees no
    // button held.
    OnMouseMove(0, p);
}

HCURSOR CToolBase::GetCursor() { return LoadCursorA(0, IDC_ARROW); }

void CToolBase::Cancel() {
    g_drag.selectMode = kSelectNone;
    StopCapture();
    GetOwner()->Invalidate(false);
}

void CToolBase::BeginFastDisplay() {
    // A second call must not save again: it would store the true set below, and EndFastDisplay
    // could no longer restore the owner's own setting.
    if (fastDisplay_) return;
    fastDisplay_ = true;
    savedNoSmoothing_ = GetOwner()->GetNoSmoothingOnZoomDown();
    GetOwner()->SetNoSmoothingOnZoomDown(true);
}

void CToolBase::EndFastDisplay() {
    if (!fastDisplay_) return;
    GetOwner()->SetNoSmoothingOnZoomDown(savedNoSmoothing_);
    fastDisplay_ = false;
    GetOwner()->Invalidate(false);
}
