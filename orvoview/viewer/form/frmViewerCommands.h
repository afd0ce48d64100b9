// The viewer window's commands on the cell engine: the window derives from
// the Qt-free engine (frmView) and adds its load sequence, display modes,
// colours, toolbar, keys, docking and closing with the settings it stores.
// Qt-free: the real form (frmViewer) gives it adapters of its controls,
// tests give it fakes.
#pragma once

#include <functional>
#include <memory>

#include "orvoview/viewer/engine/frmView.h"
#include "orvoview/viewer/form/DisplayMode.h"
#include "orvoview/viewer/form/ToolbarDock.h"
#include "orvoview/viewer/form/ViewerColours.h"
#include "orvoview/viewer/form/ViewerKeys.h"
#include "orvoview/viewer/form/ViewerToolbar.h"

namespace orvoview::viewer {

// The window's own controls the load and close sequences touch, by name.
class IFormControls {
public:
    virtual ~IFormControls() = default;
    virtual void SetVisible(const String& control, int32_t index, bool on) = 0;
    virtual void SetEnabled(const String& control, int32_t index, bool on) = 0;
    virtual Box Geometry(const String& control, int32_t index) = 0;  // twips in a panel, pixels on the window
    virtual void Move(const String& control, int32_t index, const Box& box) = 0;
    virtual String Text(const String& control, int32_t index) = 0;  // caption, or a box's text
    virtual void SetText(const String& control, int32_t index, const String& text) = 0;
    virtual void AddItem(const String& control, const String& text) { (void)control, (void)text; }
    virtual void SelectOption(int32_t index) = 0;  // OptAll(index).Value = True (fires its Click)
    virtual void Localise() {}                     // LoadFormStrings(window, "frmView")
    virtual void ClearBorder() {}                  // the style loses WS_BORDER
    virtual void MaximiseOnMainMonitor() {}
    virtual void SetAlbumHidden(bool hidden) { (void)hidden; }
    virtual void SetUpSeriesAlbum() {}  // VAlbum2 shown: TBegin 5, only series, in a viewer
    virtual void SetUpImageAlbum() {}   // VAlbum1: in a viewer, TBegin 5
    virtual void SetUpSeparators(bool vertical) { (void)vertical; }
    virtual void ResetPlayer() {}    // Stop, FileName ""
    virtual void PlayerOptions() {}  // the viewer's display options
    virtual void SetGrayBarRange(int32_t low, int32_t high) { (void)low, (void)high; }
    virtual Box Client() = 0;       // inner size, pixels
    virtual void ArrangeCells() {}  // cells in the area the side column, albums and toolbar leave
    virtual void Unload() {}        // unloads the form (its QueryUnload has run)
    virtual void SetActiveForm() {}
};

struct CommandParts {
    ToolbarParts toolbar;  // its ops are the window itself
    DockParts dock;
    ICombo* zoom = nullptr;
    IFormControls* form = nullptr;
    IColourTargets* colours = nullptr;
    IToolObjects* objects = nullptr;  // null: do-nothing objects
    ITimer* closeTimer = nullptr;
    std::vector<ICommandCell*> toolCells;  // parallel to ViewerParts::cells
    std::function<bool(int32_t)> moveEnabled;
    std::function<void(int32_t)> moveClick;
    std::function<void()> showSeriesInView;  // item 0 of the series menu (null: the grid's)
    // A new grid forgets the cell under the mouse: the mouse handlers keep it.
    std::function<void()> resetMouseCell;
};

class frmViewerCommands : public frmView, public IViewerOps, public IModeControls {
public:
    frmViewerCommands(ViewerParts parts, CommandParts commands);
    ~frmViewerCommands() override;

    ViewerToolbar& Toolbar() { return *toolbar_; }
    ToolbarDock& Dock() { return *dock_; }
    DisplayMode& Mode() { return *mode_; }
    ViewerKeys& Keys() { return *keys_; }
    IScoutLines* Scout() { return cScout.get(); }
    IMagnifier* Magnifier() { return cMagnGlass.get(); }

    // Closing: the QueryUnload handler (stores the settings), the close
    // button, the deferred close of Esc.
    void FormQueryUnload();
    void CloseWindow();
    // The close button's work short of the unload, once: the window's own
    // unload does it when the window goes another way (its close box), so
    // that no cell is emptied after its control has gone.
    void PrepareClose();
    void TimerClose_Timer();
    void Form_Deactivate() { mDeactivated = true; }
    void ReleaseMagnifier();  // the window unloads

    // Engine state of this part the engine has no name for.
    bool mVerticalLayout = false;
    bool mDeactivated = false;
    int32_t KeepImage() const { return mKeepImage; }
    int16_t ZoomIndex() const { return mZoomIndex; }
    bool Loading() const { return mLoading; }
    int16_t ToolPosition() const { return mToolPosition; }
    bool ToolsVisible() const { return mToolsVisible; }
    bool ToolAutoHide() const { return mToolAutoHide; }
    bool ReferenceLine() const { return mReferenceLine; }

    // IViewerOps
    ICommandCell* ToolCell(int32_t i) override;
    int32_t CellCount() override;
    int32_t SeriesNumberAt(int32_t position) override;
    void RefreshXY(int16_t x, int16_t y) override;
    void StartCine() override;
    void SetCineMode(int16_t mode) override;
    void ShowLevelWidth() override;
    void ShowSeriesCaption(int32_t cell) override { frmView::ShowSeriesCaption(cell); }
    void ResetWindowPresetMenu(int32_t cell) override;
    void ShowLocalizerLines(int32_t cell) override;
    using frmView::TransformImage;
    void TransformImage(int32_t cell, int32_t transform, int32_t serNum) override;
    using frmView::ShareOverlay;
    void ShareOverlay(int32_t cell) override { ShareOverlay(cell, 0); }
    void RebuildTopText(int32_t cell, bool show) override;
    void ReloadAllImages(int32_t serNum) override;
    int32_t Option() override { return optAll_; }
    void AlbumShowFocus() override {
        if (parts_.album) parts_.album->ShowFocus();
    }
    bool AlbumHidden() override { return albumHidden_; }
    bool SeriesAlbumVisible() override { return mSeriesAlbum; }
    String Modality() override { return cView ? cView->mModality : String(); }

    // IModeControls
    void SetGrayBarRange(int32_t low, int32_t high) override;
    void SetGrayBarEnabled(bool on) override;
    void SetOptionsEnabled(bool on) override;
    void ResetPlayer() override;
    void SetPlayerVisible(bool on) override;
    void SetPlayerOptions() override;
    void MovePlayer(int32_t left, int32_t top, int32_t width, int32_t height) override;
    void SetLayoutPanelEnabled(bool on) override;
    void HideCell(int32_t cell) override;
    void AddCacheEntries(int32_t n) override;
    int32_t CineSpeed() override { return 0; }
    void SetRateCombo(float fps, bool apply) override { frmView::SetRateCombo(fps, apply); }
    Box Client() override;
    int32_t SideColumnWidth() override;

    // The "showtoolbar" broadcast docks the toolbar as the sender's, shown or hidden.
    void SetToolPosition(int16_t position, bool visible) override { dock_->SetToolPosition(position, visible); }

    void SetOption(int32_t option) { optAll_ = option; }
    // A cell the grid loaded beyond the first ones gets its tool members too.
    void AddToolCell(ICommandCell* cell) { c_.toolCells.push_back(cell); }
    // What the cells' mouse handlers change in the engine.
    bool HasLocalizer() const { return mHasExtras; }
    void SetActiveCell(int32_t cell) { mActiveCell = int16_t(cell); }
    void SetEdgeZone(int32_t cell, int32_t zone) {
        if (cell >= 1 && cell < int32_t(mCellEdges.size())) mCellEdges[size_t(cell)][1] = zone;
    }
    void SetSliderQuietly(int32_t value) {
        if (!parts_.slider) return;
        mSliderByCode = true;
        parts_.slider->SetValue(value);
        mSliderByCode = false;
    }

protected:
    void LoadWindow() override;
    void ConfigureForMode() override;
    void ApplyStartDisplay() override;

private:
    ViewerToolState State();
    void ShowSeriesInView();
    CommandParts c_;
    std::unique_ptr<ToolbarDock> dock_;
    std::unique_ptr<ViewerToolbar> toolbar_;
    std::unique_ptr<DisplayMode> mode_;
    std::unique_ptr<ViewerKeys> keys_;
    std::unique_ptr<IToolObjects> ownObjects_;
    std::unique_ptr<IViewProperties> engineProperties_;
    std::unique_ptr<IScoutLines> cScout;
    std::unique_ptr<IMagnifier> cMagnGlass;
    int32_t optAll_ = 2;
    bool albumHidden_ = false;
};

}  // namespace orvoview::viewer
