// What the viewer window adds to the mouse events of its cells: making a
// cell the active one, the magnifying glass, the position readout, the stack
// tool's cursor zones and drag stepping, the wheel, the right-button menus,
// the stack tool's all-cells switch, and passing window/level and pan on.
#pragma once

#include <cstdint>
#include <vector>

#include "orvoview/records/clsImage.h"
#include "orvoview/viewer/form/ObjectEventsCell.h"

namespace orvoview::viewer {

// The magnifying glass as the cell handlers drive it; NoCellMagnifier until the
// window has one.
class ICellMagnifier {
public:
    virtual ~ICellMagnifier() = default;
    virtual void InitView(int32_t cell, bool aMode) = 0;
    virtual void LoadView(clsImage& record) = 0;
    virtual void MovePan(float x, float y, bool bPanAuto) = 0;
    virtual void ShowView() = 0;
    virtual void HideView() = 0;
    virtual bool HasSource() = 0;  // a source control is bound
    virtual bool Visible() = 0;    // the glass control MagnGlass is shown
};

class NoCellMagnifier : public ICellMagnifier {
public:
    void InitView(int32_t, bool) override {}
    void LoadView(clsImage&) override {}
    void MovePan(float, float, bool) override {}
    void ShowView() override {}
    void HideView() override {}
    bool HasSource() override { return false; }
    bool Visible() override { return false; }
};

// The viewer window as the mouse handlers see it: its state and the
// operations of its other parts (cell engine, album, bar, toolbar, menus).
class CellMouseWindow {
public:
    virtual ~CellMouseWindow() = default;
    virtual IToolCell* ToolCell(int32_t i) = 0;  // 1-based; null outside
    virtual clsImage* Record(int32_t cell) = 0;  // the record the cell shows; null when none
    virtual bool VideoMode() = 0;
    virtual bool HasLocalizer() = 0;
    virtual int32_t ActiveCell() = 0;
    virtual void SetActiveCell(int32_t cell) = 0;
    virtual bool Deactivated() = 0;
    virtual void SetDeactivated(bool deactivated) = 0;
    virtual bool StackToolAll() = 0;  // pStackToolAll
    virtual void SetStackToolAll(bool all) = 0;
    virtual int32_t NeighbourBits(int32_t cell) = 0;
    virtual void SetEdgeZone(int32_t cell, int32_t zone) = 0;
    virtual ICellMagnifier& Magnifier() = 0;

    virtual bool CineRunning() = 0;
    virtual bool ButtonDown(int32_t button) = 0;   // pbMain(button).Value
    virtual void PressButton(int32_t button) = 0;  // pbMain(button).Value = True (runs its command)
    virtual void ShowSeriesCaption(int32_t cell) = 0;
    virtual void AlbumSelectOneImage(int32_t position) = 0;
    virtual void AlbumShowFocus() = 0;
    virtual void SetFocusFrame() = 0;
    virtual void ShowLevelWidth() = 0;
    virtual void ShowZoom(double value) = 0;           // ActionToAll 24: the zoom box shows value (0: fit)
    virtual void SetSliderQuietly(int32_t value) = 0;  // with the slider guard set
    virtual void ScoutClear() = 0;
    // The labeler menu: its loaded item numbers, check marks and popup.
    virtual std::vector<int32_t> LabelerMenuItems() = 0;
    virtual void SetLabelerChecked(int32_t item, bool checked) = 0;
    virtual void PopupLabelerMenu() = 0;
    // The series menu with its items 0 and 1 made visible.
    virtual void PopupSeriesMenu() = 0;
    virtual void AutoHideToolbar(int32_t windowY) = 0;   // position mode
    virtual void UpdateSubPanelTimer() = 0;              // tmrTools on exactly while a sub-panel shows
    virtual void SetStatusText(const String& text) = 0;  // VPanel1(6)
    virtual void WheelStep(int32_t cell, int32_t step) = 0;
    virtual void StepAllStacks(int32_t direction) = 0;
    virtual bool MoveButtonEnabled(int32_t index) = 0;  // cmdMove: 1 previous, 0 next
    virtual void ClickMoveButton(int32_t index) = 0;
    virtual void SetGrayLevel(float width, float center) = 0;           // GrayLevel.SetWidthCenter, raising NewWindow
    virtual void BroadcastPan(int32_t cell, int32_t x, int32_t y) = 0;  // SetProperty "pan"
};

// Cursor and edge zone of the stack tool at (x, y) in a cell of width x
// height pixels whose neighbours are the bits F (1 left, 2 top, 4 right, 8 bottom).
struct StackZone {
    int32_t cursor = 0;  // 0, 20 up/down, 21 left/right, 22 all
    int32_t zone = 0;    // bits of the borders near the mouse
};
StackZone StackZoneAt(float x, float y, int32_t width, int32_t height, int32_t F);

// The image pixel under a cell point: x / ZoomEffective rounded (halves to
// even) + DibLeft, likewise for y.
struct PixelPoint {
    int32_t x = 0, y = 0;
};
PixelPoint ImagePixelAt(float x, float y, float zoomEffective, int32_t dibLeft, int32_t dibTop);

class CellMouse {
public:
    explicit CellMouse(CellMouseWindow& window) : w_(window) {}

    void MouseDown(int16_t Index, int16_t Button, int16_t Shift, float x, float y);
    void MouseMove(int16_t Index, int16_t Button, int16_t Shift, float x, float y);
    void MouseUp(int16_t Index, int16_t Button, int16_t Shift, float x, float y);
    void MouseWheel(int16_t Index, int16_t Shift, int32_t Delta, float x, float y);
    void DblClick(int16_t Index, int16_t Button, int16_t Shift, float x, float y);
    void ContrastChanged(int16_t Index, float Width, float Center);
    void PanChanged(int16_t Index, int32_t x, int32_t y);

    // The cell engine resets the cell under the mouse when it builds the grid.
    void ResetMouseCell() { mMouseCell = 0; }
    int16_t MouseCell() const { return mMouseCell; }
    bool StackDrag() const { return mStackDrag; }
    int32_t StackDragY() const { return mStackDragY; }

private:
    void TraceSharpness(int16_t Index, IToolCell& cell);

    CellMouseWindow& w_;
    int16_t mMouseCell = 0;
    bool mStackDrag = false;
    int32_t mStackDragY = 0;
};

}  // namespace orvoview::viewer
