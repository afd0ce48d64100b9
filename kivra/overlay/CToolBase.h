// What every mouse tool does unless it says otherwise: the mouse capture with
// its auto-scroll timer, the drag state all tools of the process share, the
// right-button selection and the fast (unsmoothed) display while a tool works.
// CDrawTool declares the interface with idle defaults; the tools derive from here.
#pragma once

#include <cstdint>

#include "kivra/overlay/CDrawTool.h"

// One drag at a time in the process (the mouse capture is exclusive); the shape
// tools fill the last three to hand their drag over to the select tool.
struct ToolDragState {
    POINT downPoint{0, 0};    // device, last press
    POINT lastPoint{0, 0};    // device, last press or move seen by a tool
    UINT downFlags = 0;       // MK_* of the last press
    POINT lastLogical{0, 0};  // image coordinates, last point of a drag
    int32_t selectMode = 0;   // 0 none, 1 rubber band, 2 move, 3 size
    int32_t dragHandle = 0;   // handle that size mode moves
};

class CToolBase : public CDrawTool {
public:
    static constexpr UINT_PTR kCaptureTimerId = 123;
    static constexpr UINT kCaptureTimerMs = 100;
    enum : int32_t { kSelectNone = 0, kSelectNet = 1, kSelectMove = 2, kSelectSize = 3 };

    explicit CToolBase(CToolOwner* owner) : CDrawTool(owner) {}

    void OnMouseMove(UINT flags, POINT p) override;
    void OnLButtonDown(UINT flags, POINT p) override;
    void OnLButtonDblClk(UINT flags, POINT p) override;
    void OnLButtonUp(UINT flags, POINT p) override;
    void OnRButtonDown(UINT flags, POINT p) override;
    void OnRButtonUp(UINT flags, POINT p) override;
    void OnButtonDown(int button, UINT flags, POINT p) override;
    void OnButtonUp(int button, UINT flags, POINT p) override;
    void OnButtonDblClk(int button, UINT flags, POINT p) override;
    bool IsCapturing() override;
    void OnTimer() override;
    void StopCapture() override;
    void StartCapture() override;
    HCURSOR GetCursor() override;
    void Cancel() override;
    void BeginFastDisplay() override;
    void EndFastDisplay() override;

    static ToolDragState& Drag();
    // 0 while no auto-scroll timer runs, else its id.
    static int32_t& CaptureTimer();
    // A release less than 5 device pixels from the press in both directions.
    static bool IsSmallClick(POINT p);

protected:
    // Records the press in the drag state without capturing.
    static void RecordPress(UINT flags, POINT p);
    // The device point in image coordinates.
    POINT ToLogical(POINT device);
    bool FastDisplayActive() const { return fastDisplay_; }

private:
    bool fastDisplay_ = false;
    bool savedNoSmoothing_ = false;
};
