// The viewer window as a whole, as its commands see it (its controls by name,
// their colours, the albums, the player, the cell layout) and as its cells'
// mouse and drawing-object handlers see it.
#pragma once

#include <memory>
#include <vector>

#include "orvoview/viewer/form/CellMouse.h"
#include "orvoview/viewer/form/ObjectEvents.h"
#include "orvoview/viewer/form/ObjectEventsOleCell.h"
#include "orvoview/viewer/form/ViewerColours.h"
#include "orvoview/viewer/form/frmViewerCommands.h"

namespace orvo::forms {
class Control;
}

namespace orvoview::viewer {

class frmViewer;

// The form's own controls by name; a control the form lacks is left alone.
class FormControls : public IFormControls, public IColourTargets {
public:
    explicit FormControls(frmViewer& f) : f_(f) {}
    orvo::forms::Control* C(const String& name, int32_t i);
    // Controls on the window measure in its pixels; inside a panel the commands measure in twips.
    float Unit(orvo::forms::Control& c);
    void SetVisible(const String& n, int32_t i, bool on) override;
    void SetEnabled(const String& n, int32_t i, bool on) override;
    Box Geometry(const String& n, int32_t i) override;
    void Move(const String& n, int32_t i, const Box& b) override;
    String Text(const String& n, int32_t i) override;
    void SetText(const String& n, int32_t i, const String& t) override;
    void SelectOption(int32_t i) override;
    void Localise() override;
    // The window fills its monitor (the platform maximises no borderless window itself).
    void MaximiseOnMainMonitor() override;
    void SetUpSeparators(bool vertical) override;
    void ClearBorder() override {}  // Nothing to do here: the window is designed without a border.
    void SetGrayBarRange(int32_t low, int32_t high) override;
    void ResetPlayer() override;
    void PlayerOptions() override;
    // The albums: VAlbum1 hidden by the protocol, VAlbum2 shown when the view uses it.
    void SetAlbumHidden(bool hidden) override;
    void SetUpSeriesAlbum() override;
    void SetUpImageAlbum() override;
    Box Client() override;
    void ArrangeCells() override;
    void Unload() override;
    // Closed, the window gives the focus back to the main window's active child.
    void SetActiveForm() override;

    // IColourTargets
    void SetColour(const String& n, int32_t i, const String& prop, int32_t v) override;
    int32_t Colour(const String& n, int32_t i, const String& prop) override;

private:
    // The control has that colour now (a property it cannot tell counts as not).
    bool Has(const String& n, int32_t i, const String& prop, int32_t v);
    frmViewer& f_;
    bool maximising_ = false;
};

// The window as its cells' mouse and drawing-object handlers see it.
class WindowEvents : public CellMouseWindow, public ObjectEventsWindow {
public:
    WindowEvents(frmViewer& f, std::vector<std::unique_ptr<OleToolCell>>& cells, IButtons& buttons, ITimer*& toolsTimer,
                 IPanel*& colour, IPanel*& width)
        : f_(f), cells_(cells), buttons_(buttons), toolsTimer_(toolsTimer), colour_(colour), width_(width) {}
    frmViewerCommands& V();

    IToolCell* ToolCell(int32_t i) override {
        return i >= 1 && i <= int32_t(cells_.size()) ? cells_[size_t(i - 1)].get() : nullptr;
    }
    clsImage* Record(int32_t cell) override;
    bool VideoMode() override;
    bool HasLocalizer() override;
    int32_t ActiveCell() override;
    void SetActiveCell(int32_t cell) override;
    bool Deactivated() override;
    void SetDeactivated(bool d) override;
    bool StackToolAll() override;
    void SetStackToolAll(bool all) override;
    int32_t NeighbourBits(int32_t cell) override;
    void SetEdgeZone(int32_t cell, int32_t zone) override;
    ICellMagnifier& Magnifier() override;
    bool CineRunning() override;
    bool ButtonDown(int32_t b) override { return buttons_.Value(b); }
    void PressButton(int32_t b) override { buttons_.SetValue(b, true); }
    void ShowSeriesCaption(int32_t cell) override;
    void AlbumSelectOneImage(int32_t position) override;
    void AlbumShowFocus() override;
    void SetFocusFrame() override;
    void ShowLevelWidth() override;
    void ShowZoom(double value) override;
    void SetSliderQuietly(int32_t value) override;
    void ScoutClear() override;
    // The labeler and series menus at the mouse.
    std::vector<int32_t> LabelerMenuItems() override;
    void SetLabelerChecked(int32_t item, bool on) override;
    void PopupLabelerMenu() override;
    void PopupSeriesMenu() override { Popup(u"mnuSeriesMain"); }
    void Popup(const String& name);
    void AutoHideToolbar(int32_t y) override;
    void UpdateSubPanelTimer() override;
    void SetStatusText(const String&) override {}  // the window has no status panel
    void WheelStep(int32_t cell, int32_t step) override;
    void StepAllStacks(int32_t d) override;
    bool MoveButtonEnabled(int32_t i) override;
    void ClickMoveButton(int32_t i) override;
    // The bar shows the dragged window and passes it on through its NewWindow event.
    void SetGrayLevel(float w, float c) override;
    void BroadcastPan(int32_t cell, int32_t x, int32_t y) override;

    // ObjectEventsWindow
    int32_t CellCount() override;
    clsImages& Images() override;
    bool NMView() override;
    bool Loading() override;
    bool Reattaching() override;
    void RestorePreviousTool() override;
    orvo::forms::Form* OwnerForm() override;

private:
    frmViewer& f_;
    std::vector<std::unique_ptr<OleToolCell>>& cells_;
    IButtons& buttons_;
    ITimer*& toolsTimer_;
    IPanel*& colour_;
    IPanel*& width_;
    NoCellMagnifier magnifier_;
};

}  // namespace orvoview::viewer
