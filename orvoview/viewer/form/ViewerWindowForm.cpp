/*
 * Carries out on the window's controls what the viewer's commands and its cells' mouse and object
 * handlers ask for. FormControls finds a control by name and index, converts between the controls'
 * scale and the commands' units, and sets captions, colours, the player and the albums.
 * WindowEvents mostly hands a call on to the commands object and its parts, or goes straight to a
 * control. Both work on the same frmViewer, so neither keeps a copy of the window's state that
 * could go stale. The flag maximising_ ties MaximiseOnMainMonitor to ArrangeCells, which leaves a
 * still view's cells alone while it is set.
 */
#include "orvoview/viewer/form/ViewerWindowForm.h"

#include <cmath>

#include "orvoview/controls/VAlbum.h"
#include "orvoview/controls/VGrayLevel.h"
#include "orvoview/core/frmUnvisible.h"
#include "orvoview/core/mdlMain.h"
#include "orvoview/core/mdlResStringsFun.h"
#include "orvoview/viewer/engine/FlagScope.h"
#include "orvoview/viewer/engine/ViewerCine.h"
#include "orvoview/viewer/engine/ViewerDisplay.h"
#include "orvoview/viewer/engine/ViewerGrid.h"
#include "orvoview/viewer/form/ViewerAlbums.h"
#include "orvoview/viewer/form/ViewerMenus.h"
#include "orvoview/viewer/form/ViewerWindowDesign.h"
#include "orvoview/viewer/form/clsScoutLines.h"
#include "orvoview/viewer/form/frmViewer.h"
#include "platform/forms/Image.h"
#include "platform/forms/MediaPlayer.h"
#include "platform/forms/Menu.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/SSCommand.h"
#include "platform/forms/SSOption.h"
#include "platform/forms/SSRibbon.h"
#include "platform/forms/Screen.h"
#include "platform/forms/Timer.h"

namespace orvoview::viewer {

using namespace orvo::forms;

namespace {

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int32_t Round(float v) { return int32_t(std::lrint(v)); }

}  // namespace

// The window's own name gives null, so the generic setters ignore it; SetColour and Has treat the
// window as a case of its own.
Control* FormControls::C(const String& name, int32_t i) { return name == u"frmView" ? nullptr : f_.Find(name, i); }

// The factor from the control's scale to the commands' units. In a panel that measures in pixels
// (ScaleMode 3) at 15 twips per pixel it is 15, so a Left of 10 reads as 150. Everywhere else it
// is 1.
float FormControls::Unit(Control& c) {
    const bool inPanel = &c.Container() != static_cast<ContainerBase*>(&f_);
    return inPanel && c.Container().ScaleMode() == 3 ? Screen().TwipsPerPixelX() : 1.0f;
}

void FormControls::SetVisible(const String& n, int32_t i, bool on) {
    if (Control* c = C(n, i)) c->Visible(on);
}

void FormControls::SetEnabled(const String& n, int32_t i, bool on) {
    if (Control* c = C(n, i)) c->Enabled(on);
}

// A missing control gives an empty box, which a caller cannot tell from a control of no size at
// the origin.
Box FormControls::Geometry(const String& n, int32_t i) {
    Control* c = C(n, i);
    if (!c) return {};
    const float u = Unit(*c);
    return {Round(c->Left() * u), Round(c->Top() * u), Round(c->Width() * u), Round(c->Height() * u)};
}

// The inverse of Geometry: it divides by the same factor, so a box read there and put back here
// leaves the control in place, apart from rounding.
void FormControls::Move(const String& n, int32_t i, const Box& b) {
    Control* c = C(n, i);
    if (!c) return;
    const float u = Unit(*c);
    c->Move(float(b.Left) / u, float(b.Top) / u, float(b.Width) / u, float(b.Height) / u);
}

String FormControls::Text(const String& n, int32_t i) {
    Control* c = C(n, i);
    if (!c) return {};
    String out;
    Trap([&] { out = c->GetProperty(u"Caption").AsString(); });
    return out;
}

void FormControls::SetText(const String& n, int32_t i, const String& t) {
    if (Control* c = C(n, i)) Trap([&] { c->SetProperty(u"Caption", t); });
}

void FormControls::SelectOption(int32_t i) {
    // The cast is unchecked, so each element of OptAll must be an SSOption.
    if (Control* c = C(u"OptAll", i)) static_cast<SSOption*>(c)->Value(true);
}

void FormControls::Localise() { LoadFormStrings(f_, u"frmView"); }

void FormControls::MaximiseOnMainMonitor() {
    // A still view's load lays the cells out at the new size next: this resize leaves them.
    const FlagScope maximising(maximising_);
    f_.Move(0, 0, Screen().Width(), Screen().Height());
}

// The up and down states share one picture, cut into two frames, so a separator looks the same
// pressed or not. Frame 2 is the vertical one, frame 1 the horizontal.
void FormControls::SetUpSeparators(bool vertical) {
    frmUnvisible& hidden = Unvisible();
    for (int i : f_.Indexes(u"pbSeparator")) {
        SSRibbon& s = f_.Get<SSRibbon>(u"pbSeparator", i);
        s.Picture(hidden.PicSeparator->Picture());
        s.PictureDn(hidden.PicSeparator->Picture());
        s.PictureFrames(2);
        s.PictureDnFrames(2);
        s.PictureDnChange(2);
        s.PictureFrame(vertical ? 2 : 1);
    }
}

void FormControls::SetGrayBarRange(int32_t low, int32_t high) {
    f_.Get<VGrayLevel>(u"GrayLevel").SetLowHigh(low, high);
}

// Playing stops first, then the file name is emptied, so the player is not running when its file
// is taken away.
void FormControls::ResetPlayer() {
    auto& p = f_.Get<MediaPlayer>(u"MediaPlayer1");
    p.Stop();
    p.FileName(u"");
}

void FormControls::PlayerOptions() {
    auto& p = f_.Get<MediaPlayer>(u"MediaPlayer1");
    p.AutoSize(false);
    // The old player's display options by id; ours keeps what it has no use for.
    const std::pair<long, orvo::forms::Value> options[] = {{1045, false}, {1017, false}, {1018, true},
                                                           {23, false},   {1030, 0L},    {1021, false},
                                                           {1025, false}, {32, 1L},      {1021, false}};
    for (const auto& [id, v] : options) p.SetById(id, v);
}

// The model's flag and the control's visibility change together; setting just one would leave the
// two disagreeing.
void FormControls::SetAlbumHidden(bool hidden) {
    VAlbum& a = f_.Get<VAlbum>(u"VAlbum1");
    a.Model().pHidden = hidden;
    a.Visible(!hidden);
}

void FormControls::SetUpSeriesAlbum() {
    VAlbum& a = f_.Get<VAlbum>(u"VAlbum2");
    a.Visible(true);
    a.TBegin = 5;
    a.pShowOnlySeries = true;
    a.Model().pFormView = true;
}

void FormControls::SetUpImageAlbum() {
    VAlbum& a = f_.Get<VAlbum>(u"VAlbum1");
    a.Model().pFormView = true;
    a.TBegin = kImageAlbumMargin;
}

// Gives the window's size in pixels, taken from its twips: 28800 wide at 15 twips per pixel makes
// 1920. The outer size can stand for the client area because the window has no border.
Box FormControls::Client() {
    const float tx = Screen().TwipsPerPixelX(), ty = Screen().TwipsPerPixelY();
    return {0, 0, Round(f_.Width() / tx), Round(f_.Height() / ty)};
}

// The order matters: the side column and the toolbar are placed before the cells, and the player
// after them because its place comes from a cell. The player is moved only once it has been placed
// before.
void FormControls::ArrangeCells() {
    frmViewerCommands& v = f_.Commands();
    v.Grid().PlaceSideColumn();
    v.Dock().FollowWindow();
    // A still view's load lays its cells out itself; a video's player is placed from the cell as laid out here.
    if (!maximising_ || v.Video()) v.Grid().ArrangeCells();
    if (v.Video() && v.Mode().mPlayerPlaced) v.Mode().PlacePlayer();
    // ZOrder(0) brings a control to the front, so the last call ends on top: the toolbar covers
    // the localizer, and the two sub-panels cover the toolbar.
    if (v.HasLocalizer()) f_.Get<Control>(u"Localizer").ZOrder(0);
    f_.Get<Control>(u"tools").ZOrder(0);
    f_.Get<Control>(u"toolsColor").ZOrder(0);
    f_.Get<Control>(u"toolsWidth").ZOrder(0);
}

void FormControls::Unload() { f_.Unload(); }
// The qualifier is needed: without it the name would find this method again and recurse without
// end.
void FormControls::SetActiveForm() { orvoview::SetActiveForm(); }

void FormControls::SetColour(const String& n, int32_t i, const String& prop, int32_t v) {
    // A window made ahead has the scheme of then: only what changed since is put again.
    if (Has(n, i, prop, v)) return;
    // The window is not among its own controls, so it is handled here. BackColor is the one
    // property it takes; others are dropped.
    if (n == u"frmView") {
        if (prop == u"BackColor") f_.BackColor(OLE_COLOR(v));
        return;
    }
    // An album's TBackColor goes through its typed member and is followed by a refresh. A missing
    // control makes the cast null and falls through to the last line, which does nothing either.
    if (auto* album = dynamic_cast<VAlbum*>(C(n, i)); album && prop == u"TBackColor") {
        album->TBackColor(OLE_COLOR(v));
        album->Refresh();
        return;
    }
    if (Control* c = C(n, i)) Trap([&] { c->SetProperty(prop, long(v)); });
}

// Gives 0 for a missing control and for the window's own name, so 0 does not have to mean black.
int32_t FormControls::Colour(const String& n, int32_t i, const String& prop) {
    Control* c = C(n, i);
    if (auto* album = dynamic_cast<VAlbum*>(c); album && prop == u"TBackColor") return int32_t(album->TBackColor());
    int32_t out = 0;
    if (c) Trap([&] { out = int32_t(c->GetProperty(prop).AsLong()); });
    return out;
}

// False makes SetColour write the colour, so every doubtful case answers false: a missing control,
// a property that raises an error when read, or a window property other than BackColor.
bool FormControls::Has(const String& n, int32_t i, const String& prop, int32_t v) {
    if (n == u"frmView") return prop == u"BackColor" && int32_t(f_.BackColor()) == v;
    Control* c = C(n, i);
    if (!c) return false;
    if (auto* album = dynamic_cast<VAlbum*>(c); album && prop == u"TBackColor")
        return int32_t(album->TBackColor()) == v;
    try {
        return int32_t(c->GetProperty(prop).AsLong()) == v;
    } catch (const RuntimeError&) {
        return false;
    }
}

frmViewerCommands& WindowEvents::V() { return f_.Commands(); }

// Null when the cell number is outside 1 to the number of cells, as ToolCell then finds no cell.
clsImage* WindowEvents::Record(int32_t cell) {
    IToolCell* c = ToolCell(cell);
    return c ? CellRecord(*this, *c) : nullptr;
}
bool WindowEvents::VideoMode() { return V().Video(); }
bool WindowEvents::HasLocalizer() { return V().HasLocalizer(); }
int32_t WindowEvents::ActiveCell() { return V().ActiveCell(); }
void WindowEvents::SetActiveCell(int32_t cell) { V().SetActiveCell(cell); }
bool WindowEvents::Deactivated() { return V().mDeactivated; }
void WindowEvents::SetDeactivated(bool d) { V().mDeactivated = d; }
bool WindowEvents::StackToolAll() { return V().pStackToolAll; }
void WindowEvents::SetStackToolAll(bool all) { V().pStackToolAll = all; }
int32_t WindowEvents::NeighbourBits(int32_t cell) { return V().Grid().CellEdges(cell); }
void WindowEvents::SetEdgeZone(int32_t cell, int32_t zone) { V().SetEdgeZone(cell, zone); }

// Returns a reference, so there has to be an object even when the commands have no magnifier or
// one that is not an ICellMagnifier; the member stands in then.
ICellMagnifier& WindowEvents::Magnifier() {
    if (auto* m = dynamic_cast<ICellMagnifier*>(V().Magnifier())) return *m;
    return magnifier_;  // before the load and after the close
}

// The timer's own state is the answer, so no separate flag has to be kept in step with it.
bool WindowEvents::CineRunning() { return f_.Get<Timer>(u"Timer1").Enabled(); }
void WindowEvents::ShowSeriesCaption(int32_t cell) { V().ShowSeriesCaption(cell); }

void WindowEvents::AlbumSelectOneImage(int32_t position) {
    if (IAlbum* a = f_.ImageAlbum()) a->SelectOneImage(position);
}

void WindowEvents::AlbumShowFocus() {
    if (IAlbum* a = f_.ImageAlbum()) a->ShowFocus();
}

void WindowEvents::SetFocusFrame() { V().Grid().SetFocusFrame(V().ActiveCell()); }
void WindowEvents::ShowLevelWidth() { V().Display().ShowLevelWidth(); }
void WindowEvents::ShowZoom(double value) { V().Grid().ActionToAll(vaZoomCaption, 0, 0, 0, value, 0, 0); }
void WindowEvents::SetSliderQuietly(int32_t value) { V().SetSliderQuietly(value); }

// Does nothing unless the view has a localizer and its scout object really is a clsScoutLines.
void WindowEvents::ScoutClear() {
    if (IScoutLines* s = V().Scout(); s && V().HasLocalizer())
        if (auto* lines = dynamic_cast<clsScoutLines*>(s)) lines->Scout().Clear();
}

std::vector<int32_t> WindowEvents::LabelerMenuItems() {
    std::vector<int32_t> out;
    for (int i : f_.Indexes(u"mnuLabeler")) out.push_back(i);
    return out;
}

void WindowEvents::SetLabelerChecked(int32_t item, bool on) {
    if (auto* m = dynamic_cast<Menu*>(f_.Find(u"mnuLabeler", item))) m->Checked(on);
}

// The check marks are set before the menu opens, since they have to be right when it is drawn.
// Without a menus object it still opens, with the marks it had.
void WindowEvents::PopupLabelerMenu() {
    if (ViewerMenus* menus = f_.Menus()) menus->LabelerPopupChecks(V().ActiveCell());
    Popup(u"mnuLabelerMain");
}

void WindowEvents::Popup(const String& name) {
    if (auto* m = dynamic_cast<Menu*>(f_.Find(name))) f_.PopupMenu(*m, vbPopupMenuRightButton);
}

void WindowEvents::AutoHideToolbar(int32_t y) { V().Dock().FormMouseMove(float(y)); }

// The timer runs while at least one sub-panel is visible. The three pointers are references to the
// owner's, so they may still be null or change later, and each is tested on every call.
void WindowEvents::UpdateSubPanelTimer() {
    if (toolsTimer_) toolsTimer_->SetEnabled((colour_ && colour_->Visible()) || (width_ && width_->Visible()));
}

void WindowEvents::WheelStep(int32_t cell, int32_t step) { V().Cine().WheelStep(cell, step); }
void WindowEvents::StepAllStacks(int32_t d) { V().Cine().StepAllStacks(d); }

bool WindowEvents::MoveButtonEnabled(int32_t i) {
    // Find comes first, so a button the form lacks counts as disabled and Get is not reached.
    return f_.Find(u"cmdMove", i) && f_.Get<SSCommand>(u"cmdMove", i).Enabled();
}

void WindowEvents::ClickMoveButton(int32_t i) { V().Grid().cmdMove_Click(i); }

void WindowEvents::SetGrayLevel(float w, float c) {
    f_.Get<VGrayLevel>(u"GrayLevel").SetWidthCenter(w, c, false, true);
}

void WindowEvents::BroadcastPan(int32_t cell, int32_t x, int32_t y) {
    // The cell number is narrowed to 16 bits, so it must not exceed 32767.
    int16_t index = int16_t(cell);
    V().Display().SetProperty(u"pan", index, double(x), double(y));
}

int32_t WindowEvents::CellCount() { return V().CellCount(); }
clsImages& WindowEvents::Images() { return V().Images(); }
bool WindowEvents::NMView() { return V().NM(); }
bool WindowEvents::Loading() { return V().Loading(); }
bool WindowEvents::Reattaching() { return V().Display().AttachingImage(); }

// Zero or less means no tool has been recorded, and the buttons stay as they are. Otherwise the
// pressed number is set before the button goes down, so whatever runs from the press already finds
// the restored tool.
void WindowEvents::RestorePreviousTool() {
    // The current tool's button: it never records 45 or 20, so it names the tool chosen before them.
    ViewerToolbar& t = V().Toolbar();
    if (t.mToolButton <= 0) return;
    t.mPressedButton = int16_t(t.mToolButton);
    buttons_.SetValue(t.mToolButton, true);
}

Form* WindowEvents::OwnerForm() { return &f_; }

}  // namespace orvoview::viewer
