// The view tools that drag: pan with one button, the grey-level window with
// the other, zoom with the middle button. The contrast tool is the pan tool
// with the left and right buttons exchanged.
#pragma once

#include "kivra/overlay/CToolBase.h"
#include "platform/win32/winuser.h"

class CDrawImage;

// GetEffectiveZoom in stretch mode, else the zoom field.
float ToolEffectiveZoom(CToolOwner* owner);
// One wheel notch of zoom (none with Shift, Ctrl or Alt in the key mask 1, 2, 4);
// keepCentre keeps the image point at the client centre.
void WheelZoomStep(CToolOwner* owner, UINT keys, int delta, bool keepCentre);

class CPanTool : public CToolBase {
public:
    enum Mode : int32_t {
        kIdle = plkToolNone,
        kPanning = plkToolPan,
        kWindowing = plkToolContrast,
        kZooming = plkToolZoom
    };
    static constexpr int kMiddleButton = 4;

    explicit CPanTool(CToolOwner* owner);

    int32_t GetToolId() override { return plkToolPan; }
    void OnMouseMove(UINT flags, POINT p) override;
    void OnLButtonDown(UINT flags, POINT p) override { StartPan(flags, p, false); }
    void OnLButtonDblClk(UINT flags, POINT p) override { StartPan(flags, p, false); }
    void OnLButtonUp(UINT flags, POINT p) override;
    void OnRButtonDown(UINT flags, POINT p) override { StartWindowing(flags, p, true); }
    void OnRButtonDblClk(UINT flags, POINT p) override;
    void OnRButtonUp(UINT flags, POINT p) override;
    void OnButtonDown(int button, UINT flags, POINT p) override;
    void OnButtonUp(int button, UINT flags, POINT p) override;
    void OnMouseWheel(UINT keys, int delta, POINT p) override;
    void OnTimer() override;
    HCURSOR GetCursor() override;
    void OnCaptureChanged() override { EndFastDisplay(); }

    int32_t GetMode() const { return mode_; }
    int32_t GetStep() const { return step_; }

protected:
    // The image when it has pixel data, else null.
    CDrawImage* ImageWithPixels();
    bool Busy() { return IsCapturing() && mode_ != kIdle; }
    void ShowModeCursor();
    // A right-button start takes the tool base's right press, which also
    // selects the object under the point.
    void StartPan(UINT flags, POINT p, bool fromRightButton);
    void StartWindowing(UINT flags, POINT p, bool fromRightButton);
    void MoveWindowing(UINT flags, POINT p);
    void EndDrag(int32_t mode);
    void DefaultWindow();

    int32_t mode_ = kIdle;
    // The buttons whose MK_ flag a pan or windowing move must carry.
    UINT panButton_ = MK_LBUTTON;
    UINT windowButton_ = MK_RBUTTON;

private:
    HCURSOR hand_, contrast_, zoom_;
    float startCentre_ = 0, startWidth_ = 0;
    float valueMin_ = 0, valueMax_ = 0;
    int32_t step_ = 1;
    POINT last_{0, 0};
    POINT centre_{0, 0};
    float startZoom_ = 1.0f;
    bool windowingImage_ = false;
};

class CContrastTool : public CPanTool {
public:
    explicit CContrastTool(CToolOwner* owner) : CPanTool(owner) {
        panButton_ = MK_RBUTTON;
        windowButton_ = MK_LBUTTON;
    }

    int32_t GetToolId() override { return plkToolContrast; }
    void OnLButtonDown(UINT flags, POINT p) override { StartWindowing(flags, p, false); }
    void OnLButtonDblClk(UINT flags, POINT p) override;
    void OnLButtonUp(UINT flags, POINT p) override { (void)flags, (void)p, EndDrag(kWindowing); }
    void OnRButtonDown(UINT flags, POINT p) override { StartPan(flags, p, true); }
    void OnRButtonDblClk(UINT flags, POINT p) override { StartPan(flags, p, true); }
    void OnRButtonUp(UINT flags, POINT p) override { (void)flags, (void)p, EndDrag(kPanning); }
    void OnMouseWheel(UINT keys, int delta, POINT p) override { (void)keys, (void)delta, (void)p; }
    void OnTimer() override {}
    HCURSOR GetCursor() override;
};
