/*
 * Runs the viewer window's commands on top of the view engine. The constructor builds the dock,
 * toolbar, start-display and key helpers on the engine's own state members and joins them by plain
 * pointers. LoadWindow then sets up controls, localizer, magnifier, grid and start tool in a fixed
 * order, and RefreshXY lays out the cells, through the grid if there is one. Closing runs through
 * PrepareClose, which stops playback, has FormQueryUnload store the settings and releases the tool
 * objects. Form, grid and menus are optional, so the code tests for them before use.
 */
#include "orvoview/viewer/form/frmViewerCommands.h"

#include <algorithm>

#include "orvoview/core/Twips.h"
#include "orvoview/core/clsMonitors.h"
#include "orvoview/core/mdlConversions.h"
#include "orvoview/core/mdlSettings.h"
#include "orvoview/viewer/engine/ViewerCine.h"
#include "orvoview/viewer/engine/ViewerDisplay.h"
#include "orvoview/viewer/engine/ViewerGrid.h"
#include "orvoview/viewer/engine/ViewerTopText.h"
#include "orvoview/viewer/form/clsScoutLines.h"
#include "orvoview/viewer/form/frmScout.h"

namespace orvoview::viewer {

namespace {

// The toolbar adapter the engine presses buttons 48 and 63 through.
class ButtonsAsToolbar : public IToolbar {
public:
    // Neither pointer is owned and both may be null: Value then reads false and the setters do
    // nothing.
    ButtonsAsToolbar(IButtons* b, IPanel* panel) : b_(b), panel_(panel) {}
    bool Value(int32_t i) override { return b_ && b_->Value(i); }
    void SetValue(int32_t i, bool d) override {
        if (b_) b_->SetValue(i, d);
    }
    void SetEnabled(int32_t i, bool on) override {
        if (b_) b_->SetEnabled(i, on);
    }
    // The auto-hidden toolbar goes once the cells are laid out under it.
    void SetVisible(bool on) override {
        if (panel_) panel_->SetVisible(on);
    }

private:
    IButtons* b_;
    IPanel* panel_;
};

// The zoom keys of the start display go through the engine's own broadcast.
class EngineProperties : public IViewProperties {
public:
    // Holds a plain reference to the view. The commands object that owns this adapter is that same
    // view, so the reference lasts as long as the adapter.
    explicit EngineProperties(frmView& v) : v_(v) {}
    void SetProperty(const String& prop, int16_t index, double value, double value2, double value3) override {
        v_.Display().SetProperty(prop, index, value, value2, value3);
    }

private:
    frmView& v_;
};

// The engine presses buttons through our adapter unless the caller gave it a toolbar.
ViewerParts WithToolbar(ViewerParts parts, IButtons* buttons, IPanel* panel) {
    // Allocated with a bare new because the parts carry a plain pointer; the destructor of
    // frmViewerCommands finds the adapter by its type and deletes it.
    if (!parts.toolbar) parts.toolbar = new ButtonsAsToolbar(buttons, panel);
    return parts;
}

}  // namespace

// The values are given by position, so their order must match the fields of ViewerToolState; two
// swapped flags would still compile.
ViewerToolState frmViewerCommands::State() {
    return ViewerToolState{mActiveCell,   mVideo,        mMultiFrame,    mLoading, pDoNotSendEvent, mToolPosition,
                           mToolsVisible, mToolAutoHide, mReferenceLine, mCinePos, mShowTopText,    mZoomIndex};
}

// The base is initialised before c_, so the buttons and panel are read from commands before it is
// moved from. The helpers follow in order of need: the dock first, because the toolbar and the
// display mode take its raw pointer, and the keys after the toolbar.
frmViewerCommands::frmViewerCommands(ViewerParts parts, CommandParts commands)
    : frmView(WithToolbar(std::move(parts), commands.toolbar.buttons, commands.toolbar.toolbarPanel)),
      c_(std::move(commands)) {
    // Must be set before ViewerToolbar is built from c_.toolbar below.
    c_.toolbar.ops = this;
    // A local copy: the defaults filled in below reach the dock only, and c_.dock keeps what the
    // caller gave.
    DockParts dock = c_.dock;
    if (!dock.buttons) dock.buttons = c_.toolbar.buttons;
    if (!dock.arrangeCells)
        dock.arrangeCells = [this] {
            // c_.form is tested at each call, not when the hook is made.
            if (c_.form) c_.form->ArrangeCells();
        };
    if (!dock.client) dock.client = [this] { return Client(); };
    dock_ = std::make_unique<ToolbarDock>(State(), dock);
    toolbar_ = std::make_unique<ViewerToolbar>(State(), c_.toolbar);
    toolbar_->SetDock(dock_.get());
    ModeParts mode;
    mode.buttons = c_.toolbar.buttons;
    mode.zoom = c_.zoom;
    mode.rate = parts_.rate;
    mode.slider = parts_.slider;
    mode.cineTimer = parts_.cineTimer;
    mode.controls = this;
    // A caller's property sink wins; without one, changes go straight to this view's Display.
    if (c_.toolbar.properties) {
        mode.properties = c_.toolbar.properties;
    } else {
        engineProperties_ = std::make_unique<EngineProperties>(*this);
        mode.properties = engineProperties_.get();
    }
    mode.dock = dock_.get();
    mode.texts = parts_.texts;
    mode_ = std::make_unique<DisplayMode>(State(), mode);
    keys_ = std::make_unique<ViewerKeys>(
        KeyParts{toolbar_.get(), parts_.slider, parts_.cineTimer, c_.closeTimer, c_.moveEnabled, c_.moveClick});
    // LoadWindow calls c_.objects without a null test, so a default factory is put in when the
    // caller gives none.
    if (!c_.objects) {
        ownObjects_ = std::make_unique<IToolObjects>();
        c_.objects = ownObjects_.get();
    }
}

frmViewerCommands::~frmViewerCommands() {
    parts_.topTextParts.scout = nullptr;  // it lives in cScout, which goes first
    // The engine keeps a pointer to our adapter (unless the caller gave a toolbar); it goes with us.
    if (auto* own = dynamic_cast<ButtonsAsToolbar*>(parts_.toolbar)) {
        // Cleared before the delete, because the base destructor runs after this body and must not
        // find a dangling toolbar pointer. A caller's toolbar fails the cast and is left alone.
        parts_.toolbar = nullptr;
        delete own;
    }
}

// Cells count from 1, so cell 1 is toolCells[0]. An index outside the list gives null, which
// callers must test.
ICommandCell* frmViewerCommands::ToolCell(int32_t i) {
    if (i < 1 || i > int32_t(c_.toolCells.size())) return nullptr;
    return c_.toolCells[size_t(i - 1)];
}

// The grid's size, capped by the tool cells present: a 3 by 2 grid with only 4 tool cells gives 4.
int32_t frmViewerCommands::CellCount() {
    return std::min<int32_t>(int32_t(mViewNumX) * mViewNumY, int32_t(c_.toolCells.size()));
}

// Positions count from 1; one outside the image list gives -1 instead of reaching into it.
int32_t frmViewerCommands::SeriesNumberAt(int32_t position) {
    if (position < 1 || position > mImage->Count()) return -1;
    return mImage->Item(position)->SeriesNumber;
}

void frmViewerCommands::StartCine() { Cine().StartCine(); }
void frmViewerCommands::SetCineMode(int16_t mode) { Cine().SetCineMode(mode); }
void frmViewerCommands::ShowLevelWidth() { Display().ShowLevelWidth(); }
void frmViewerCommands::ResetWindowPresetMenu(int32_t cell) { Display().ResetWindowPresetMenu(int16_t(cell)); }
void frmViewerCommands::ShowLocalizerLines(int32_t cell) { TopText().ShowLocalizerLines(cell); }
void frmViewerCommands::TransformImage(int32_t cell, int32_t transform, int32_t serNum) {
    Grid().ActionToAll(29, cell, transform, 0, 0, serNum, 0);
}
void frmViewerCommands::ReloadAllImages(int32_t serNum) { Display().ReloadAllImages(serNum); }
void frmViewerCommands::RebuildTopText(int32_t cell, bool show) {
    if (show) {
        ShowCellTopText(cell);
    } else if (ICell* c = Cell(cell)) {
        c->RemoveTopTextAll();
    }
}

// The caller's hook comes before the grid's own move; with neither, nothing happens.
void frmViewerCommands::ShowSeriesInView() {
    if (c_.showSeriesInView) {
        c_.showSeriesInView();
    } else if (parts_.grid) {
        Grid().MoveImage(1, 2, 1, 0, 0);
    }
}

// With a grid, the grid does the whole layout and the mouse-cell hook runs after it. The rest of
// the method serves a view without one.
void frmViewerCommands::RefreshXY(int16_t x, int16_t y) {
    if (parts_.grid) {
        Grid().RefreshXY(x, y, 0, false, 0);
        if (c_.resetMouseCell) c_.resetMouseCell();
        return;
    }
    // The grid's own layout replaces this plain one: cells from the page start, tool of cell 1.
    x = std::max<int16_t>(1, x);
    y = std::max<int16_t>(1, y);
    // Counted before mViewNumX and mViewNumY change, since CellCount reads them.
    const int32_t before = CellCount();
    mViewNumX = x;
    mViewNumY = y;
    const int32_t n = CellCount();
    // Clears and hides the cells past the new layout. Going from 3 by 2 to 2 by 1 with 9 cells, n
    // is 2 and cells 3 to 9 are hidden.
    for (int32_t i = n + 1; i <= std::max<int32_t>(before, int32_t(parts_.cells.size())); ++i) {
        ClearView(i, false);
        if (ICell* c = Cell(i)) c->SetVisible(false);
    }
    if (c_.form) c_.form->ArrangeCells();
    for (int32_t i = 1; i <= n; ++i) {
        // Cell i shows the image i - 1 places after the focus. With mFocus 5, four cells and 6
        // images, cells 1 and 2 show images 5 and 6; cells 3 and 4 are cleared but stay visible.
        const int32_t pos = mFocus + i - 1;
        if (ICell* c = Cell(i)) c->SetVisible(true);
        if (pos >= 1 && pos <= mImage->Count()) RefreshImage(pos, i);
        else ClearView(i, false);
    }
    if (ICommandCell* first = ToolCell(1)) toolbar_->ActionToAll(17, 0, first->ActiveTool());
    // A layout made during loading is not counted as a change, so FormQueryUnload does not store
    // it as the view's grid.
    if (!mLoading) mLayoutChanged = true;
}

void frmViewerCommands::LoadWindow() {
    IFormControls* f = c_.form;
    IPopupMenus* menus = c_.toolbar.menus;
    IButtons* b = c_.toolbar.buttons;
    mVerticalLayout = true;
    // The cells' slices start decoding first thing: the window's set-up is time
    // they need not be waited for. Once the grid is placed they are named again.
    if (!mVideo && !mMultiFrame && !mNM) {
        // A grid of more than one cell starts at the index LastPageFirstIndex gives, as mFocus
        // does further down; a single cell starts at the focused image itself.
        int16_t x = 1, y = 1;
        DisplayMode::StackGrid(cView->Protocol(), x, y);
        ReadAheadImages(int32_t(x) * y != 1 ? LastPageFirstIndex(mFocus, x, y) : mFocus, int32_t(x) * y);
    }
    albumHidden_ = mSeriesAlbum && cView->Protocol().HideImagesAlbum;
    if (f && albumHidden_) f->SetAlbumHidden(true);
    if (menus) {
        menus->SetVisible(u"mnuToolPosition", 0, false);
        menus->SetVisible(u"mnuToolPosition", 1, false);
    }
    if (f) {
        for (int32_t i = 0; i <= 3; ++i) f->SetVisible(u"Line1", i, !mVideo);
        f->ClearBorder();
    }
    if (c_.colours) ApplyColorScheme(*cView, *c_.colours, b ? b->Indexes() : std::vector<int32_t>{});
    if (f && mSeriesAlbum) f->SetUpSeriesAlbum();
    if (menus) {
        menus->SetVisible(u"mnuFunction", 75, false);
        menus->SetVisible(u"mnuMeasure", 20, false);
        for (int32_t i : {130, 140, 150}) menus->SetVisible(u"mnuFilter", i, false);
    }
    // Without edit mode the close button takes over the save button's place. The save button's box
    // is read first; a width of 900 makes the close button 2 * 900 + 60 = 1860 wide.
    if (f && !mEditMode) {
        const Box save = f->Geometry(u"cmdSave", -1);
        f->SetVisible(u"cmdSave", -1, false);
        Box close = f->Geometry(u"cmdClose", -1);
        close.Left = save.Left;
        close.Width = 2 * save.Width + 60;
        f->Move(u"cmdClose", -1, close);
    }
    // Localizer lines: a still stack with geometry only.
    if (!mVideo && !mMultiFrame && mHasExtras) {
        cScout = c_.objects->MakeScout();
        // Fill runs only if RunOK holds. If either fails, mHasExtras drops to false, which keeps
        // the Localizer control from being shown and its line setting from being stored at close.
        mHasExtras = cScout->RunOK() && cScout->Fill(mNewSeries != -2);
        if (mHasExtras) {
            cScout->SetDisplayAllLines(cView->ScoutShowAllLines);
            cScout->SetView();
            // The cells' reference lines come from the same calculation.
            if (auto* lines = dynamic_cast<clsScoutLines*>(cScout.get())) parts_.topTextParts.scout = &lines->Scout();
        }
    } else {
        mHasExtras = false;
    }
    // Drops the glass of an earlier load first, so the toolbar is not left pointing at a freed
    // one.
    ReleaseMagnifier();
    cMagnGlass = c_.objects->MakeMagnifier();
    if (!toolbar_->Parts().magnifier) toolbar_->Parts().magnifier = cMagnGlass.get();  // a caller's own stays
    // Stays up until the grid, start display and start tool are set; RefreshXY reads it to tell
    // set-up from a later change.
    mLoading = true;
    if (f) {
        f->SetUpImageAlbum();
        f->SetEnabled(u"cmdSave", -1, mEditMode);
        f->Localise();
        String caption = f->Text(u"cmdClose", -1);
        // Takes out the access-key marks, so "&Close" becomes "Close". This follows Localise so
        // that it works on the localised caption.
        caption.erase(std::remove(caption.begin(), caption.end(), u'&'), caption.end());
        f->SetText(u"cmdClose", -1, caption);
    }
    dock_->ArrangeToolbarButtons();
    // Without a screen the 96 dpi value is used and the block below is skipped. At 120 dpi a pixel
    // is 12 twips, so the zoom box loses 12 and the rate box 24.
    const float tpx = c_.toolbar.screen ? c_.toolbar.screen->TwipsPerPixelX() : kTwipsPerPixel96Dpi;
    if (tpx < kTwipsPerPixel96Dpi && f && b) {
        const int32_t t = int32_t(tpx);
        Box zoom = f->Geometry(u"cmbZoom", -1);
        zoom.Width -= t;
        f->Move(u"cmbZoom", -1, zoom);
        for (int32_t i : {63, 48, 50}) b->SetLeft(i, b->Geometry(i).Left - t);
        Box rate = f->Geometry(u"cmbRate", -1);
        rate.Width -= 2 * t;
        f->Move(u"cmbRate", -1, rate);
        for (int32_t i : {30, 53}) b->SetWidth(i, b->Geometry(i).Width - t);
    }
    if (ICombo* rate = parts_.rate) {
        // Emptied first so that a list already filled does not get its rates twice.
        rate->Clear();
        for (const char16_t* e : {u"30", u"25", u"12.5", u"10", u"6.25", u"5", u"2", u"1", u"0.5", u"0.1"})
            rate->AddItem(e);
    }
    if (!mVideo) {
        const int16_t s = cView->Protocol().Selection;
        // Only 0 to 2 name an option button. The flag is up just around SelectOption, so code that
        // tests it can tell this preset from a user's choice. Any other value sets the view's
        // Selection to 2 and leaves optAll_ alone.
        if (s >= 0 && s <= 2) {
            pDoNotSendEvent = true;
            optAll_ = s;
            if (f) f->SelectOption(s);
            pDoNotSendEvent = false;
        } else {
            cView->Selection = 2;
        }
    }
    int16_t x = 1, y = 1;
    mode_->ConfigureForMode(x, y, mNM, mImage->Count(), cView->Protocol(), mViewNumX, mViewNumY);
    if (b) toolbar_->InitToolbarButtons();
    // Keeps the image the view opened on, because mFocus may move to the first image of its page
    // on the next line.
    mKeepImage = mFocus;
    if (int32_t(x) * y != 1) mFocus = LastPageFirstIndex(mKeepImage, x, y);
    // The same slices as above unless the mode's grid differs: the decodes under way go on.
    if (!mVideo && !mMultiFrame && !mNM) ReadAheadImages(mFocus, int32_t(x) * y);
    if (f) f->MaximiseOnMainMonitor();
    // Filling the monitor raises the grid's first resize: the column placed, its albums
    // given their lists and the start image shown (a video with the album's focus).
    if (mVideo) mViewNumX = mViewNumY = 1;
    if (parts_.grid) Grid().Form_Resize();
    if (mVideo) {
        // With a grid, Form_Resize has already shown the video; without one it must be shown here.
        if (!parts_.grid) RefreshImage(mFocus, 0);
    } else {
        RefreshXY(x, y);
    }
    ApplyStartDisplay();
    if (!mVideo && b) {
        const int32_t t = cView->Protocol().DTool;
        const int16_t button = ViewerToolbar::ToolToButton(t);
        // A stored tool that is no tool gives the pan button and the pan tool.
        const int32_t tool = button == 5 ? plkToolPan : t;
        toolbar_->SetProperty(u"tool", 0, tool, button);
        // The stack tool over several series: one series per cell ("Show series in view").
        if (!mMultiFrame && t == plkToolStack && mImage->CountSeries(false) > 1) ShowSeriesInView();
    }
    if (f) f->SetUpSeparators(mToolPosition == 1 || mToolPosition == 3);
    mLoading = false;
    if (b) {
        b->SetVisible(58, false);
        b->SetToolTipText(30, u"");
    }
    if (c_.dock.separators) c_.dock.separators->SetVisible(10, false);
    if (f && mHasExtras) f->SetVisible(u"Localizer", -1, true);
}

// The active cell's picture offset goes along with the stored zoom; a video or a missing cell
// passes 0, 0.
void frmViewerCommands::ApplyStartDisplay() {
    ICell* active = Cell(mActiveCell);
    mode_->ApplyStartDisplay(cView->ZoomIndex, cView->ZoomIndexAVI, cView->Protocol(), mActiveCell,
                             active && !mVideo ? active->DibLeft() : 0, active && !mVideo ? active->DibTop() : 0);
}

// Only sets the grid's numbers. No cell is arranged or refreshed here, unlike in LoadWindow, which
// hands x and y to RefreshXY.
void frmViewerCommands::ConfigureForMode() {
    int16_t x = 1, y = 1;
    mode_->ConfigureForMode(x, y, mNM, mImage->Count(), cView->Protocol(), mViewNumX, mViewNumY);
    mViewNumX = x;
    mViewNumY = y;
}

// Writes the window's state back to the view and the user's settings. A video stores its zoom
// index and nothing else.
void frmViewerCommands::FormQueryUnload() {
    ICell* first = Cell(1);
    ICommandCell* firstTool = ToolCell(1);
    // Tool and overlay state are read from cell 1 before StopAndClearView empties the cells.
    const int32_t t = first ? first->ActiveTool() : 3;
    const bool topText = firstTool ? firstTool->ShowTopText() : false;
    if (mVideo) {
        SettingsSet(kStoreUser, kViewSection, u"ZoomAVI", double(mZoomIndex));
        cView->ZoomIndexAVI = mZoomIndex;
        return;
    }
    StopAndClearView();
    // The grid is kept only if it changed after loading; otherwise the view's stored numbers
    // stand.
    if (mLayoutChanged) {
        cView->ViewNumX = mViewNumX;
        cView->ViewNumY = mViewNumY;
    }
    cView->ZoomIndex = mZoomIndex;
    cView->ToolVisible = mToolsVisible;
    cView->ToolAutoHide = mToolAutoHide;
    // Only position 4 is kept as it is; 1 or 3, for example, is stored as 2.
    cView->ToolPosition = mToolPosition == 4 ? 4 : 2;
    cView->ShowTopText = topText;
    if (!mMultiFrame && parts_.rate) {
        // A negative index means no rate is picked, and the list is then not read. Multi-frame
        // views leave FPS untouched.
        const int32_t i = parts_.rate->ListIndex();
        cView->FPS = float(ValLocale(i >= 0 ? parts_.rate->List(i) : String()));
    }
    if (mHasExtras && cScout) cView->ScoutShowAllLines = cScout->DisplayAllLines();
    // Only the tools that look at images become the next default.
    if (t == plkToolSelection || t == plkToolPan || t == plkToolContrast || t == plkToolStack)
        SettingsSet(kStoreUser, kViewSection, cView->PrefixedKey(u"DTool"), double(t));
    SettingsSet(kStoreUser, kViewSection, cView->PrefixedKey(u"ReferenceLine"), mReferenceLine);
    // Comes last, once the fields above are filled in.
    cView->Store();
}

// Runs once per showing: pVisible is cleared at the end, so a second call returns at once and the
// settings are not stored twice. The player and the cine timer stop before the state is saved and
// the cells are cleared.
void frmViewerCommands::PrepareClose() {
    if (!pVisible) return;
    if (mVideo && parts_.player) parts_.player->Stop();
    if (parts_.cineTimer) parts_.cineTimer->SetEnabled(false);
    FormQueryUnload();
    if (auto* lines = dynamic_cast<clsScoutLines*>(cScout.get())) CloseScoutWindow(lines->Scout());
    ReleaseMagnifier();
    pVisible = false;
}

// PrepareClose does nothing if it has already run, so calling it before CloseWindow is allowed.
// The form is unloaded only after the state is stored.
void frmViewerCommands::CloseWindow() {
    PrepareClose();
    if (c_.form) {
        c_.form->Unload();
        c_.form->SetActiveForm();
    }
}

void frmViewerCommands::TimerClose_Timer() {
    // Switched off first so that the timer fires once and does not call again during the close.
    if (c_.closeTimer) c_.closeTimer->SetEnabled(false);
    CloseWindow();
}

void frmViewerCommands::SetGrayBarRange(int32_t low, int32_t high) {
    if (c_.form) c_.form->SetGrayBarRange(low, high);
}
void frmViewerCommands::SetGrayBarEnabled(bool on) {
    if (c_.form) c_.form->SetEnabled(u"GrayLevel", -1, on);
}
void frmViewerCommands::SetOptionsEnabled(bool on) {
    if (c_.form)
        for (int32_t i = 0; i <= 2; ++i) c_.form->SetEnabled(u"OptAll", i, on);
}
void frmViewerCommands::ResetPlayer() {
    if (c_.form) c_.form->ResetPlayer();
}
void frmViewerCommands::SetPlayerVisible(bool on) {
    if (c_.form) c_.form->SetVisible(u"MediaPlayer1", -1, on);
}
void frmViewerCommands::SetPlayerOptions() {
    if (c_.form) c_.form->PlayerOptions();
}
void frmViewerCommands::MovePlayer(int32_t left, int32_t top, int32_t width, int32_t height) {
    if (c_.form) c_.form->Move(u"MediaPlayer1", -1, Box{left, top, width, height});
}
void frmViewerCommands::SetLayoutPanelEnabled(bool on) {
    if (c_.form) c_.form->SetEnabled(u"VPanel1", 0, on);
}
void frmViewerCommands::HideCell(int32_t cell) {
    if (ICell* c = Cell(cell)) c->SetVisible(false);
}
void frmViewerCommands::AddCacheEntries(int32_t n) {
    // Adds only what is missing: with 12 entries and n = 20 it adds 8. The cache is not shrunk
    // here.
    if (n > mCache->Count()) mCache->AddMultiFrame(n - mCache->Count());
}
Box frmViewerCommands::Client() { return c_.form ? c_.form->Client() : Box{}; }
int32_t frmViewerCommands::SideColumnWidth() { return c_.form ? c_.form->Geometry(u"VPanel1", 8).Width : 0; }

void frmViewerCommands::ReleaseMagnifier() {
    // The toolbar's pointer is cleared before the glass is freed, and only if it is our glass; a
    // caller's own magnifier stays in place.
    if (toolbar_->Parts().magnifier == cMagnGlass.get()) toolbar_->Parts().magnifier = nullptr;
    cMagnGlass.reset();  // writes the glass's size and zoom when the menu changed them
}

}  // namespace orvoview::viewer
