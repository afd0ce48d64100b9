/*
 * Turns mouse drags into three view changes: panning, moving the grey-level window, and zooming. A
 * press runs the tool base's handler first, then stores its starting values and sets mode_; moves
 * act only when mode_ and the pressed button agree. Windowing and zooming compute from the values
 * at the press, while panning works from the previous mouse position. The matching release goes
 * through EndDrag, which returns mode_ to kIdle, the state DefaultWindow needs.
 */
#include "kivra/overlay/CPanTool.h"

#include <algorithm>
#include <cmath>

#include "kivra/image/CDrawImage.h"
#include "kivra/overlay/CToolOwner.h"
#include "kivra/overlay/ToolCursors.h"
#include "platform/win32/winuser.h"

namespace {

constexpr float kMinZoom = 0.05f;
constexpr float kMaxZoom = 16.0f;
// Device pixels of vertical drag per unit of zoom.
constexpr float kZoomDragPixels = 150.0f;

}  // namespace

CPanTool::CPanTool(CToolOwner* owner)
    : CToolBase(owner),
      hand_(LoadToolCursor(kCursorHand)),
      contrast_(LoadToolCursor(kCursorContrast)),
      zoom_(LoadToolCursor(kCursorZoom)) {}

HCURSOR CPanTool::GetCursor() {
    if (mode_ == kWindowing) return contrast_;
    if (mode_ == kZooming) return zoom_;
    return hand_;
}

// Loads its cursors on each call because the handles kept by CPanTool are private. When idle it
// shows the contrast cursor, not the hand.
HCURSOR CContrastTool::GetCursor() {
    if (mode_ == kPanning) return LoadToolCursor(kCursorHand);
    if (mode_ == kZooming) return LoadToolCursor(kCursorZoom);
    return LoadToolCursor(kCursorContrast);
}

CDrawImage* CPanTool::ImageWithPixels() {
    CDrawImage* image = GetOwner()->GetImage();
    return image && image->GetHandle() && image->GetBits() ? image : nullptr;
}

void CPanTool::ShowModeCursor() { SetCursor(GetCursor()); }

float ToolEffectiveZoom(CToolOwner* o) { return o->GetStretch() ? o->GetEffectiveZoom(0) : o->GetZoom(); }

void CPanTool::StartPan(UINT flags, POINT p, bool fromRightButton) {
    // A second button pressed during a drag is ignored, so the running drag keeps its mode and its
    // own release can still end it.
    if (Busy()) return;
    if (fromRightButton) CToolBase::OnRButtonDown(flags, p);
    else CToolBase::OnLButtonDown(flags, p);
    // PanBy takes increments, so last_ must start at the press; otherwise the first move would
    // jump from the end of the previous pan.
    last_ = p;
    BeginFastDisplay();
    mode_ = kPanning;
    ShowModeCursor();
}

void CPanTool::StartWindowing(UINT flags, POINT p, bool fromRightButton) {
    if (Busy()) return;
    if (fromRightButton) CToolBase::OnRButtonDown(flags, p);
    else CToolBase::OnLButtonDown(flags, p);
    mode_ = kWindowing;
    ShowModeCursor();
    // Cleared before the pixel check: without pixels the mode is still kWindowing, but
    // MoveWindowing then does nothing and cannot use start values from an earlier drag.
    windowingImage_ = false;
    CDrawImage* image = ImageWithPixels();
    if (!image) return;
    windowingImage_ = true;
    BeginFastDisplay();
    startWidth_ = image->GetWindowWidth();
    startCentre_ = image->GetWindowCenter();
    int lo = 0, hi = 0;
    image->GetPixelValueRange(&lo, &hi);
    valueMin_ = float(lo);
    valueMax_ = float(hi);
    // The range is converted to rescaled values: stored values 0 to 4095 with slope 1 and
    // intercept -1024 become -1024 to 3071.
    if (image->ApplyRescale()) {
        valueMin_ = valueMin_ * image->RescaleSlope() + image->RescaleIntercept();
        valueMax_ = valueMax_ * image->RescaleSlope() + image->RescaleIntercept();
    }
    // A negative slope reverses the two ends, which would make the span below negative.
    if (valueMax_ < valueMin_) std::swap(valueMin_, valueMax_);
    // One step is a thousandth of the value range, rounded up and at least 2. A span of 4095 gives
    // 4.095, so 5; a span of 255 gives 2.
    step_ = int32_t(std::ceil(std::max(2.0f, (valueMax_ - valueMin_) / 1000.0f)));
}

void CPanTool::MoveWindowing(UINT flags, POINT p) {
    CDrawImage* image = ImageWithPixels();
    if (!image || !windowingImage_) return;
    const POINT down = Drag().downPoint;
    float dx = float(p.x - down.x), dy = float(p.y - down.y);
    // 16-bit images move in steps and 8-bit images pixel by pixel; Ctrl swaps this.
    const int bits = image->GetBitCount();
    // Depths above 16 bits count as not deep, like 8-bit images. With a step of 5, a 10-pixel drag
    // on a 12-bit image changes the value by 50, or by 10 with Ctrl.
    const bool deep = bits > 8 && bits <= 16;
    const bool ctrl = (flags & MK_CONTROL) != 0;
    if (ctrl != deep) {
        dx *= float(step_);
        dy *= float(step_);
    }
    // With a VOI LUT active the drag changes no window and fires no event.
    if (image->GetActiveVoiLut() > 0) return;
    // Offsets are measured from the press, so moving back to that point restores the starting
    // width. The width never falls below 1.
    float width = std::max(1.0f, startWidth_ + dx);
    // Dragging down raises the centre when both flags agree and lowers it when only one of them is
    // set.
    float centre = image->GetInvertedVoi() == image->IsMonochrome1() ? startCentre_ + dy : startCentre_ - dy;
    if (width != image->windowWidth || centre != image->windowCenter) image->SetWindow(width, centre);
    GetOwner()->Invalidate(false);
    GetOwner()->FireContrastChanged(width, centre);
}

// The release of a button that did not start the drag carries another mode and is ignored here.
void CPanTool::EndDrag(int32_t mode) {
    if (!IsCapturing() || mode_ != mode) return;
    StopCapture();
    EndFastDisplay();
    mode_ = kIdle;
}

void CPanTool::DefaultWindow() {
    // In a double click the first press starts a drag and its release ends it, so the mode is idle
    // again by the time this runs.
    if (mode_ != kIdle) return;
    EndFastDisplay();
    CDrawImage* image = ImageWithPixels();
    if (!image) return;
    float width = 0, centre = 0;
    int lutType = 0;
    float lutParameter = 0;
    image->GetDefaultWindow(&width, &centre, &lutType, &lutParameter);
    // 1.0e30 keeps the current value.
    if (width >= 1.0e30f) width = image->GetWindowWidth();
    if (centre >= 1.0e30f) centre = image->GetWindowCenter();
    if (width != image->windowWidth || centre != image->windowCenter) image->SetWindow(width, centre);
    GetOwner()->Invalidate(false);
    GetOwner()->FireContrastChanged(image->windowWidth, image->windowCenter);
}

void CPanTool::OnMouseMove(UINT flags, POINT p) {
    CToolBase::OnMouseMove(flags, p);
    CToolOwner* o = GetOwner();
    if (mode_ == kPanning && (flags & panButton_)) {
        o->PanBy(p.x - last_.x, p.y - last_.y, true);
        last_ = p;
    } else if (mode_ == kWindowing && (flags & windowButton_)) {
        MoveWindowing(flags, p);
    } else if (mode_ == kZooming && (flags & MK_MBUTTON)) {
        float dy = float(p.y - Drag().downPoint.y);
        // Dragging up zooms in. From zoom 1.0, 75 pixels up gives (150 + 75) / 150 = 1.5, while
        // 150 pixels down gives 0, which is raised to 0.05.
        float z = std::clamp((startZoom_ * kZoomDragPixels - dy) / kZoomDragPixels, kMinZoom, kMaxZoom);
        o->SetZoom(z);
        o->CentreOn(centre_, true);
        o->Invalidate(true);
    }
}

void CPanTool::OnLButtonUp(UINT, POINT) { EndDrag(kPanning); }
void CPanTool::OnRButtonUp(UINT, POINT) { EndDrag(kWindowing); }
void CPanTool::OnRButtonDblClk(UINT, POINT) { DefaultWindow(); }
void CContrastTool::OnLButtonDblClk(UINT, POINT) { DefaultWindow(); }

void CPanTool::OnButtonDown(int button, UINT flags, POINT p) {
    if (button != kMiddleButton) {
        CToolBase::OnButtonDown(button, flags, p);
        return;
    }
    if (Busy()) return;
    CToolBase::OnButtonDown(button, flags, p);
    last_ = p;
    // Taken before any zooming, so that each move can put the same point back in the centre after
    // SetZoom.
    centre_ = GetOwner()->GetClientCentre();
    // Starts from the effective zoom, so in stretch mode the drag continues from that scale and
    // not from the stored zoom field.
    startZoom_ = ToolEffectiveZoom(GetOwner());
    BeginFastDisplay();
    mode_ = kZooming;
    ShowModeCursor();
}

// While a drag is running, releases of the other buttons are dropped; the tool base gets them only
// when idle.
void CPanTool::OnButtonUp(int button, UINT flags, POINT p) {
    if (button == kMiddleButton && mode_ == kZooming) EndDrag(kZooming);
    else if (mode_ == kIdle) CToolBase::OnButtonUp(button, flags, p);
}

void WheelZoomStep(CToolOwner* o, UINT keys, int delta, bool keepCentre) {
    if (keys & 7) return;
    POINT c = o->GetClientCentre();
    float z = ToolEffectiveZoom(o);
    float next;
    if (delta < 0) {
        // A negative delta zooms in. The limits use < here and <= below so that a step in and a
        // step out cancel at a boundary: 1.0 goes to 1.125 and back, and 0.95 to 1.0 and back.
        float step = z < 1.0f ? 0.05f : z < 3.0f ? 0.125f : 0.5f;
        next = std::min(z + step, kMaxZoom);
    } else {
        float step = z <= 1.0f ? 0.05f : z <= 3.0f ? 0.125f : 0.5f;
        next = std::max(z - step, kMinZoom);
    }
    o->SetZoom(next);
    if (keepCentre) o->CentreOn(c, true);
}

void CPanTool::OnMouseWheel(UINT keys, int delta, POINT) {
    WheelZoomStep(GetOwner(), keys, delta, !GetOwner()->GetPanOutside());
}

void CPanTool::OnTimer() {
    HWND w = GetOwner()->GetHwnd();
    if (!w || mode_ != kPanning) return;
    POINT p{0, 0};
    GetCursorPos(&p);
    ScreenToClient(w, &p);
    RECT r{0, 0, 0, 0};
    GetClientRect(w, &r);
    // Shrinking the rectangle makes a 10-pixel band inside the edge count as outside: in a client
    // area 400 wide, a cursor at x = 395 already pans by 10 on each call.
    InflateRect(&r, -10, -10);
    // Opposite to the tool base: the pan follows the hand that left the window.
    int dx = p.x < r.left ? -10 : p.x > r.right ? 10 : 0;
    int dy = p.y < r.top ? -10 : p.y > r.bottom ? 10 : 0;
    GetOwner()->PanBy(dx, dy, true);
}
