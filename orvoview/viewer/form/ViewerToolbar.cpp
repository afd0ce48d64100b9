/*
 * Turns a click on a picture button into a command for the window's cells. Click wraps Dispatch,
 * which filters out releases, nested clicks and most clicks on an empty cell before it runs the
 * command by button number. Tool choices take a longer route: SetProperty passes a key to the
 * attached property sink or to the registered toolbars, ReceiveProperty answers there, and
 * SetActiveTool and ActionToAll bring button and cells into line. Setting a button's value can
 * itself raise a click, so the guard fields must be set before the value changes.
 */
#include "orvoview/viewer/form/ViewerToolbar.h"

#include <algorithm>
#include <cmath>

#include "orvoview/core/Twips.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/viewer/engine/ViewerCine.h"
#include "orvoview/viewer/form/ToolbarDock.h"
#include "platform/forms/core/Conversion.h"

namespace orvoview::viewer {

using orvo::forms::CStr;
using orvo::forms::RoundHalfEven;

namespace {

// Kept unsigned because Click casts the error number before comparing; a signed -2147467259 has
// the same bits and matches.
constexpr uint32_t kEFail = 0x80004005u;
constexpr int16_t kPlay = 39;
constexpr int32_t kFacePlay = 17, kFaceStop = 18;

// The open viewer windows' command parts, in opening order: the receivers of
// the keys the buttons send while the engine's own broadcast is not wired in.
std::vector<ViewerToolbar*>& OpenToolbars() {
    static std::vector<ViewerToolbar*> list;
    return list;
}

bool In(int32_t v, std::initializer_list<int32_t> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

struct ToolOfButton {
    int16_t button;
    int32_t tool;
};
// Read in both directions: Dispatch finds the tool of a clicked button, ToolToButton the button of
// a tool. A button missing here does nothing in Dispatch's default case.
constexpr ToolOfButton kTools[] = {
    {5, plkToolPan},     {6, plkToolMagnifyingGlass}, {7, plkToolContrast}, {16, plkToolSelection},
    {17, plkToolText},   {18, plkToolArrow},          {19, plkToolMarker},  {20, plkToolCalibration},
    {21, plkToolLine},   {22, plkToolRect},           {23, plkToolPolygon}, {24, plkToolAngle3pt},
    {25, plkToolProbe},  {26, plkToolPolyline},       {27, plkToolEllipse}, {28, plkToolWand},
    {29, plkToolAngle},  {40, plkToolStack},          {41, plkToolSharpen}, {45, plkToolRoi},
    {55, plkToolRotate}, {46, plkToolLabeler}};

constexpr int32_t kColours[][2] = {{8, 0x0000FF},  {9, 0x00FFFF},  {10, 0x00FF00},
                                   {11, 0xFF0000}, {56, 0xFFFFFF}, {57, 0}};

}  // namespace

// Buttons that stay down after a click. Dispatch presses one again when the user clicks it while
// it is the current one. The on/off buttons 48, 50 and 63 belong to neither this kind nor the
// momentary one.
bool IsStayPressedButton(int32_t i) {
    return (i >= 0 && i <= 7) || (i >= 16 && i <= 29) || (i >= 36 && i <= 38) || In(i, {40, 41, 45, 46, 51, 55});
}

// Buttons that come up again once their command has run; Click also uses this to release them
// after a failure.
bool IsMomentaryButton(int32_t i) {
    return (i >= 8 && i <= 15) || (i >= 30 && i <= 35) ||
           In(i, {39, 42, 43, 44, 47, 52, 53, 54, 56, 57, 58, 60, 61, 62, 108, 112});
}

// The list holds plain pointers, so the object must leave it before it dies; the destructor does
// so through Detach.
ViewerToolbar::ViewerToolbar(ViewerToolState state, ToolbarParts parts) : s_(state), p_(std::move(parts)) {
    OpenToolbars().push_back(this);
}

ViewerToolbar::~ViewerToolbar() { Detach(); }

// Can be called more than once: when the window unloads and again from the destructor, where the
// erase finds nothing.
void ViewerToolbar::Detach() {
    auto& list = OpenToolbars();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

ICommandCell* ViewerToolbar::Active() { return p_.ops ? p_.ops->ToolCell(s_.mActiveCell) : nullptr; }

// Tests the value first, so a button that is already up is not set again and raises no needless
// click.
void ViewerToolbar::Release(int16_t Index) {
    if (p_.buttons && p_.buttons->Value(Index)) p_.buttons->SetValue(Index, false);
}

void ViewerToolbar::Click(int16_t Index, bool Value) {
    try {
        Dispatch(Index, Value);
    } catch (const orvo::forms::RuntimeError& e) {
        // A failed command leaves no button down that looks active: a
        // momentary one is released, and play shows play with the timer off.
        if (Index == kPlay) {
            if (p_.buttons) p_.buttons->SetPictureFrame(kPlay, kFacePlay);
            if (p_.cineTimer) p_.cineTimer->SetEnabled(false);
            // PlayStop disables the slider while a video plays, so a failed start has to give it
            // back.
            if (s_.mVideo && p_.slider) p_.slider->SetEnabled(true);
        }
        if (IsMomentaryButton(Index)) {
            // A second error during the release is swallowed, so that the first one still reaches
            // the message below.
            try {
                Release(Index);
            } catch (const orvo::forms::RuntimeError&) {}
        }
        if (!p_.messages) return;
        if (uint32_t(e.Number()) == kEFail) {
            String text = p_.texts ? p_.texts->Text(6032) : String();
            if (text.empty()) text = u"There is no MPEG Codec";  // the text table not loaded
            p_.messages->ShowMessageBox(text, u"");
        } else p_.messages->ShowError(e.Number(), e.Description());
    }
}

void ViewerToolbar::Dispatch(int16_t Index, bool Value) {
    IButtons& b = *p_.buttons;
    // These three act on release as well as on press, since Value is the new state they pass on.
    const bool onOff = In(Index, {48, 50, 63});
    // 1. A released button: the pressed one clicked again is pressed again, silently.
    if (!Value && !onOff) {
        if (IsStayPressedButton(Index) && Index == mPressedButton) {
            // Set before SetValue, because the click raised by that call arrives while it is still
            // running and must find the flag.
            bSkipClick = true;
            b.SetValue(Index, true);
        }
        // Still down after the re-press, so the other groups are brought up here; the nested click
        // returns too early to do it.
        if (b.Value(Index)) ReleaseOtherTools(Index);
        return;
    }
    // 2. The nested click of that press.
    if (bSkipClick) {
        bSkipClick = false;
        return;
    }
    // 3. An empty active cell: only layout, navigation and view commands act.
    ICommandCell* cell = Active();
    // A playing video counts as content even when the active cell holds no image.
    if ((!cell || !cell->IsImage()) && !s_.mVideo) {
        // These need an image, so the button is just released. Layout, menu and basic tool buttons
        // pass the next test and carry on.
        if ((Index >= 31 && Index <= 35) || In(Index, {42, 43, 44, 60, 61})) {
            b.SetValue(Index, false);
            return;
        }
        if (!((Index >= 0 && Index <= 7) || In(Index, {30, 40, 47, 50, 53}))) return;
    }
    // 4-5. The command, and the release of a momentary button.
    switch (Index) {
    case 0: p_.ops->RefreshXY(1, 1); break;
    case 1: p_.ops->RefreshXY(1, 2); break;
    case 2: p_.ops->RefreshXY(2, 1); break;
    case 3: p_.ops->RefreshXY(2, 2); break;
    case 4: p_.ops->RefreshXY(3, 3); break;
    case 51: p_.ops->RefreshXY(2, 3); break;
    case 46: SetProperty(u"labeler", 0, plkToolLabeler, Index); break;
    case 8:
    case 9:
    case 10:
    case 11:
    case 56:
    case 57: {
        int32_t colour = 0;
        for (const auto& c : kColours)
            if (c[0] == Index) colour = c[1];
        // A valid active cell number also makes ActionToAll share that cell's overlay after the
        // colour is set.
        ActionToAll(18, s_.mActiveCell, colour);
        // The button that opens the panel takes the face of the chosen colour, so the choice stays
        // visible once the panel closes.
        b.SetPictureFrame(108, b.PictureFrame(Index));
        if (p_.toolsColor) p_.toolsColor->SetVisible(false);
        b.SetValue(Index, false);
        break;
    }
    case 12:
    case 13:
    case 14:
    case 15:
        // Maps buttons 12, 13, 14 and 15 to line widths 1, 3, 5 and 7.
        ActionToAll(19, s_.mActiveCell, 2 * Index - 23);
        b.SetPictureFrame(112, b.PictureFrame(Index));
        if (p_.toolsWidth) p_.toolsWidth->SetVisible(false);
        b.SetValue(Index, false);
        break;
    case 108:
    case 112: {
        IPanel* panel = Index == 108 ? p_.toolsColor : p_.toolsWidth;
        if (panel) {
            panel->SetVisible(!panel->Visible());
            if (panel->Visible()) panel->SetFocus();
        }
        b.SetValue(Index, false);
        break;
    }
    case 31:
    case 32:
    case 33:
    case 34:
    case 35: {
        Trace(14, CStr(long(Index)));
        // The cell's Tag holds its position as text; the series number is looked up from that
        // position.
        const int32_t position = int32_t(orvo::forms::Val(cell->Tag()));
        const int32_t serNum = p_.ops->SeriesNumberAt(position);
        p_.ops->TransformImage(s_.mActiveCell, Index, serNum);
        b.SetValue(Index, false);
        break;
    }
    case 36: p_.ops->SetCineMode(0); break;
    // The modes do not follow button order: 37 sends 2 and 38 sends 1.
    case 37: p_.ops->SetCineMode(2); break;
    case 38: p_.ops->SetCineMode(1); break;
    case 39: PlayStop(); break;
    case 30:
    case 42:
    case 43:
    case 47:
    case 52:
    case 53:
    case 54:
    case 58: ShowMenu(Index); break;
    case 44:
        // Sends the active cell's number, from which the receivers work out the series to reload.
        SetProperty(u"reloadallimage", s_.mActiveCell, 0, 0);
        b.SetValue(Index, false);
        break;
    case 48:
        s_.mShowTopText = Value;
        // ReceiveProperty sets this flag while it updates the button, so a click raised by that
        // update is not broadcast again.
        if (!s_.pDoNotSendEvent) SetProperty(u"showtoptext", 0, Value ? -1 : 0, 0);
        break;
    case 50:
        s_.mToolsVisible = Value;
        SetProperty(u"showtoolbar", 0, Value ? -1 : 0, 0);
        if (dock_) dock_->AutoHideToolbar(true, 0, true);
        break;
    case 60:
    case 61:
        // The factors are reciprocal: one step up and one step down return to the starting size,
        // apart from rounding.
        cell->TextScale(Index == 60 ? 1.1f : float(1.0 / 1.1));
        b.SetValue(Index, false);
        break;
    case 62:
        cell->SetObjectFont();
        b.SetValue(Index, false);
        break;
    case 63:
        s_.mReferenceLine = Value;
        p_.ops->ShowLocalizerLines(s_.mActiveCell);
        break;
    default:
        for (const auto& t : kTools)
            if (t.button == Index && Index != 46) SetProperty(u"tool", 0, t.tool, Index);
        break;
    }
    // 6. A pressed button releases the tools of the other containers.
    if (b.Value(Index)) ReleaseOtherTools(Index);
}

// The timer's enabled state tells playing from stopped. One click therefore starts or stops, and
// the button itself is released on both paths.
void ViewerToolbar::PlayStop() {
    IButtons& b = *p_.buttons;
    if (p_.cineTimer && p_.cineTimer->Enabled()) {
        b.SetPictureFrame(kPlay, kFacePlay);
        if (s_.mVideo) {
            p_.cineTimer->SetInterval(kTimerVideo);
            if (p_.player) p_.player->Stop();
            p_.cineTimer->SetEnabled(false);
            if (p_.slider) p_.slider->SetEnabled(true);
        } else {
            p_.cineTimer->SetEnabled(false);
        }
        p_.ops->AlbumShowFocus();
        p_.ops->ShowLevelWidth();
        SetProperty(u"filtermeasure", 0, 0, 0);
        p_.ops->ShowSeriesCaption(s_.mActiveCell);
    } else {
        // With several frames and a disabled slider, the start is refused: the play face returns
        // and no timer runs.
        if (p_.slider && !p_.slider->Enabled() && s_.mMultiFrame) {
            b.SetPictureFrame(kPlay, kFacePlay);
            b.SetValue(kPlay, false);
            return;
        }
        b.SetPictureFrame(kPlay, kFaceStop);
        if (s_.mVideo) {
            if (p_.cineTimer) p_.cineTimer->SetInterval(kTimerVideo);
            if (p_.player) p_.player->Play();
            if (p_.slider) p_.slider->SetEnabled(false);
        } else {
            ICommandCell* cell = Active();
            // Cine starts from the position in the active cell's Tag, or from 0 without a cell. It
            // is stored before StartCine runs.
            s_.mCinePos = cell ? RoundHalfEven(orvo::forms::Val(cell->Tag())) : 0;
            p_.ops->StartCine();
        }
        // Enabled last, so that no tick comes before the position, interval and player are set up.
        if (p_.cineTimer) p_.cineTimer->SetEnabled(true);
    }
    b.SetValue(kPlay, false);
}

// Prepares the items of the menu that belongs to the button, works out where it opens and releases
// the button. Item states are set on every opening, because they depend on the current cell and
// buttons.
void ViewerToolbar::ShowMenu(int16_t Index) {
    IButtons& b = *p_.buttons;
    IPopupMenus* m = p_.menus;
    ICommandCell* cell = Active();
    String menu;
    switch (Index) {
    case 47:
        menu = u"mnuXYMain";
        if (m) {
            m->SetChecked(u"mnuXY", 200, !p_.ops->AlbumHidden());
            m->SetEnabled(u"mnuXY", 200, p_.ops->SeriesAlbumVisible());
        }
        break;
    case 30:
        // Dispatch lets button 30 through for an empty cell, so the image test is made here.
        if (!cell || !cell->IsImage()) {
            b.SetValue(Index, false);
            return;
        }
        p_.ops->ResetWindowPresetMenu(s_.mActiveCell);
        menu = u"mnuLevelWidthMain";
        break;
    case 53:
        menu = u"mnuSeriesMain";
        if (m) {
            // The first two entries are shown only while the stack button is down.
            m->SetVisible(u"mnuSeries", 0, b.Value(kButtonStack));
            m->SetVisible(u"mnuSeries", 1, b.Value(kButtonStack));
        }
        break;
    case 42: {
        menu = u"mnuFilterMain";
        const int32_t bits = cell->ImageBitCount();
        // Filters need 8-bit grayscale or more than 8 bits: 8-bit gray and 12-bit pass, 8-bit
        // colour does not.
        const bool on = (bits == 8 && cell->Grayscale()) || bits > 8;
        if (m)
            for (int32_t item = 10; item <= 120; item += 10) m->SetEnabled(u"mnuFilter", item, on);
        break;
    }
    case 43: {
        menu = u"mnuFunctionMain";
        const int32_t bits = cell->ImageBitCount();
        const bool gray = cell->Grayscale();
        if (m) {
            m->SetEnabled(u"mnuFunction", 30, !gray);
            // Enabled for any 8-bit image and for colour below 24 bits; 16-bit gray and 24-bit
            // colour leave it disabled.
            m->SetEnabled(u"mnuFunction", 40, (!gray && bits < 24) || bits == 8);
        }
        break;
    }
    case 52: menu = u"mnuMeasureMain"; break;
    case 54: menu = u"mnuTemplateMain"; break;
    default: menu = u"mnuProtocolMain"; break;
    }
    const Box g = b.Geometry(Index);
    const float tx = p_.screen ? p_.screen->TwipsPerPixelX() : kTwipsPerPixel96Dpi;
    const float ty = p_.screen ? p_.screen->TwipsPerPixelY() : kTwipsPerPixel96Dpi;
    float x = 0, y = 0;
    if (Index == 30 || Index == 47 || Index == 53) {
        // Picks the row panel that holds the button: 0 for 47, 3 for 30, 4 for 53. A missing panel
        // counts as a zero offset.
        const size_t k = Index == 47 ? 0 : Index == 30 ? 3 : 4;
        const Box side = p_.sidePanel ? p_.sidePanel->Geometry() : Box{};
        const Box row = k < p_.rowPanels.size() && p_.rowPanels[k] ? p_.rowPanels[k]->Geometry() : Box{};
        // The side panel is measured in pixels, row and button in twips. At 15 twips per pixel,
        // side 100, row 0, button left 30 and width 450 give 100 + 480 / 15 - 1 = 131.
        x = float(side.Left) + float(row.Left + g.Left + g.Width) / tx - 1;
        y = float(side.Top) + float(row.Top + g.Top + g.Height) / ty - 1;
        // The layout menu opens one more button width to the right.
        if (Index == 47) x += float(g.Width) / tx;
    } else {
        // Stops a pending tooltip, which would otherwise appear while the menu is open.
        if (p_.tooltipTimer) p_.tooltipTimer->SetEnabled(false);
        x = float(g.Left) / tx;
        // With the toolbar at the top the menu opens near the button's lower edge; otherwise it
        // starts from the panel's top edge.
        if (s_.mToolPosition == 2) y = float(g.Top + g.Height - 15) / ty;
        else y = float(p_.toolbarPanel ? p_.toolbarPanel->Geometry().Top : 0) + 1;
    }
    if (m) m->Popup(menu, x, y);
    b.SetValue(Index, false);
}

// An attached property sink takes the key alone; without one, the key goes to all open toolbars,
// the sender included.
void ViewerToolbar::SetProperty(const String& prop, int16_t index, double value, int32_t value2) {
    if (p_.properties) {
        p_.properties->SetProperty(prop, index, value, value2, 0);
        return;
    }
    // Every viewer window keeps the empty Tag, so every open one receives every key.
    const std::vector<ViewerToolbar*> receivers = OpenToolbars();
    for (ViewerToolbar* r : receivers)
        if (std::find(OpenToolbars().begin(), OpenToolbars().end(), r) != OpenToolbars().end())
            r->ReceiveProperty(prop, index, value, value2, *this);
}

void ViewerToolbar::ReceiveProperty(const String& prop, int16_t index, double value, int32_t value2,
                                    ViewerToolbar& sender) {
    if (prop == u"tool") {
        // SetActiveTool presses a button, and the resulting click would send the tool key again;
        // the sender's flag ends that loop.
        if (!sender.mSettingTool) SetActiveTool(int16_t(value2), int32_t(value));
    } else if (prop == u"labeler") {
        SetActiveTool(46, plkToolLabeler);
    } else if (prop == u"showtoptext") {
        // The previous value is restored even after an exception, so an outer caller that had
        // muted events keeps them muted.
        const bool saved = s_.pDoNotSendEvent;
        s_.pDoNotSendEvent = true;
        try {
            ActionToAll(23, 0, 0, value);
        } catch (...) {
            s_.pDoNotSendEvent = saved;
            throw;
        }
        s_.pDoNotSendEvent = saved;
    } else if (prop == u"showtoolbar") {
        // Uses the sender's toolbar position, so the receiving docks follow the window where the
        // button was clicked.
        if (dock_) dock_->SetToolPosition(sender.s_.mToolPosition, value != 0);
    } else if (prop == u"reloadallimage") {
        if (!p_.ops) return;
        if (sender.p_.ops && sender.p_.ops->Option() == 1) {
            // With the selected option only the sending window reloads; the others return without
            // action.
            if (this == &sender) p_.ops->ReloadAllImages(0);
            return;
        }
        // The index counts cells of the sender's window, so its operations resolve it. Index 0
        // gives series number 0, and a cell without an image gives -1.
        ICommandCell* cell = sender.p_.ops ? sender.p_.ops->ToolCell(index) : nullptr;
        const int32_t serNum =
            index != 0
                ? (cell && cell->IsImage() ? sender.p_.ops->SeriesNumberAt(int32_t(orvo::forms::Val(cell->Tag()))) : -1)
                : 0;
        p_.ops->ReloadAllImages(serNum);
    }
    // "filtermeasure": no effect.
}

void ViewerToolbar::SetActiveTool(int16_t Index, int32_t tool) {
    mSettingTool = true;
    try {
        // Set before the button goes down: releasing the old tool raises a click, and Dispatch
        // would press that tool again if it were still recorded here.
        mPressedButton = Index;
        if (p_.buttons) p_.buttons->SetValue(Index, true);
        ActionToAll(17, 0, tool);
    } catch (...) {
        mSettingTool = false;
        throw;
    }
    // These fields change only after the cells have taken the tool, so a failure keeps the
    // previous values. Buttons 45 and 20 are not remembered as the current tool, nor 16 as the
    // last one.
    if (Index != 45 && Index != 20) mToolButton = Index;
    if (Index != 16) mLastToolButton = Index;
    mSettingTool = false;
}

// Walks the cells from 1 and skips missing ones. The index does not limit which cells are changed;
// it only names the cell whose overlay is shared afterwards.
void ViewerToolbar::ActionToAll(int32_t action, int32_t index, int32_t x, double value) {
    if (!p_.ops) return;
    const int32_t n = p_.ops->CellCount();
    if (action == 23) {
        s_.mShowTopText = value != 0;
        // The button is touched only when it disagrees with the new state, which avoids a needless
        // click.
        if (p_.buttons && p_.buttons->Value(kButtonTopText) != s_.mShowTopText)
            p_.buttons->SetValue(kButtonTopText, s_.mShowTopText);
    }
    for (int32_t i = 1; i <= n; ++i) {
        ICommandCell* c = p_.ops->ToolCell(i);
        if (!c) continue;
        switch (action) {
        // A cell without an image gets no tool, whatever was chosen.
        case 17: c->SetActiveTool(c->IsImage() ? x : plkToolNone); break;
        case 18: c->SetForeColor(x); break;
        case 19: c->SetLineWidth(x); break;
        case 21:
            if (p_.dialogs) c->SetProbe(p_.dialogs->ProbeTool(), p_.dialogs->ProbeWidth(), p_.dialogs->ProbeHeight());
            break;
        case 22:
            if (p_.dialogs) c->SetWandPrecision(p_.dialogs->WandPrecision());
            break;
        case 23:
            c->SetShowTopText(s_.mShowTopText);
            // Done after the cell has the new flag, and only where there is an image to describe.
            if (c->IsImage()) p_.ops->RebuildTopText(i, s_.mShowTopText);
            break;
        default: break;
        }
    }
    if ((action == 18 || action == 19) && index > 0) p_.ops->ShareOverlay(index);
}

void ViewerToolbar::InitToolbarButtons() {
    IButtons& b = *p_.buttons;
    for (int32_t i : b.Indexes())
        if (b.TagVariant(i).empty() && b.PictureFrames(i) != 0) b.UseDownStrip(i);
    for (int32_t i : b.Indexes()) b.SetTag(i, u"Key_" + CStr(long(i)));
}

// Buttons in different containers do not exclude each other by themselves, so the other groups are
// released here. Pressing 40 releases 5, 6, 7 and the drawing tools; pressing 5 releases 7, 40 and
// the drawing tools but leaves 6 alone.
void ViewerToolbar::ReleaseOtherTools(int16_t Index) {
    auto releaseToolbarTools = [&] {
        for (int16_t i = 16; i <= 29; ++i) Release(i);
        for (int16_t i : {46, 45, 55, 41}) Release(i);
    };
    if (In(Index, {5, 6, 7, 40})) {
        releaseToolbarTools();
        if (Index == 40) {
            for (int16_t i : {5, 6, 7}) Release(i);
        } else if (Index == 7) {
            for (int16_t i : {5, 6, 40}) Release(i);
        } else {
            for (int16_t i : {7, 40}) Release(i);
        }
    } else if ((Index >= 16 && Index <= 29) || In(Index, {41, 45, 46, 55})) {
        for (int16_t i : {5, 6, 7, 40}) Release(i);
    }
}

// A tool without a button in the table falls back to 5, the pan button.
int16_t ViewerToolbar::ToolToButton(int32_t tool) {
    if (tool == plkToolPan) return 5;
    for (const auto& t : kTools)
        if (t.tool == tool) return t.button;
    return 5;
}

void ViewerToolbar::MouseDown(int16_t Index, int16_t Button) {
    // Recorded for either mouse button and ahead of the click, so that Dispatch can recognise a
    // second click on the same button.
    mPressedButton = Index;
    if (Button != 2) return;
    switch (Index) {
    case 6:
        if (p_.magnifier) p_.magnifier->SetMenu(p_.ops ? p_.ops->Modality() : String());
        if (p_.menus) p_.menus->Popup(u"mnuMagGlassMain", -1, -1);
        break;
    case 25:
        // Cells receive the new probe values only if the dialog reports success; cancelling leaves
        // them unchanged.
        if (p_.dialogs && p_.dialogs->ShowProbe()) ActionToAll(21, 0, 0);
        break;
    case 28:
        if (p_.dialogs && p_.dialogs->ShowWandPrecision()) ActionToAll(22, 0, 0);
        break;
    case 45:
        if (p_.dialogs && p_.dialogs->ShowRoi()) {
            const Box r = p_.dialogs->Roi();
            const String sep(1, char16_t(22));
            Trace(17, CStr(long(s_.mActiveCell)) + sep + CStr(long(r.Left)) + sep + CStr(long(r.Top)) + sep +
                          CStr(long(r.Width)) + sep + CStr(long(r.Height)));
            // Unlike the probe and wand settings, the region goes to the active cell alone.
            if (ICommandCell* c = Active()) c->SetRoi(r.Left, r.Top, r.Width, r.Height);
        }
        break;
    default: break;
    }
}

void ViewerToolbar::TooltipPoint(int16_t Index, float X, float Y) {
    const Box g = p_.buttons->Geometry(Index);
    // Adds the button's height to the pointer's position: height 450 and Y 150 at 15 twips per
    // pixel give 40 pixels. ClientToScreen works in pixels, and the result is turned back into
    // twips for the tooltip.
    int32_t x = ToPixelsX(RoundHalfEven(X)), y = ToPixelsY(RoundHalfEven(double(g.Height) + Y));
    p_.buttons->ClientToScreen(Index, x, y);
    mTooltipLeft = float(ToTwipsX(x));
    mTooltipTop = float(ToTwipsY(y));
}

void ViewerToolbar::MouseEnter(int16_t Index, float X, float Y) {
    // Both states are read before anything is hidden. Entering 112 with the colour panel open
    // hides that panel first, yet c still tells the second block to show the width panel.
    const bool c = p_.toolsColor && p_.toolsColor->Visible();
    const bool w = p_.toolsWidth && p_.toolsWidth->Visible();
    if (In(Index, {8, 9, 10, 11, 56, 57, 108})) {
        if (w) {
            p_.toolsWidth->SetVisible(false);
            p_.toolsColor->SetVisible(true);
        }
    } else if (p_.toolsColor) {
        p_.toolsColor->SetVisible(false);
    }
    if (In(Index, {12, 13, 14, 15, 112})) {
        if (c) {
            p_.toolsColor->SetVisible(false);
            p_.toolsWidth->SetVisible(true);
        }
    } else if (p_.toolsWidth) {
        p_.toolsWidth->SetVisible(false);
    }
    // Stops a pending hide, so the timer does not close a panel that has just been switched.
    if (p_.toolsTimer) p_.toolsTimer->SetEnabled(false);
    if (p_.tooltip && p_.tooltip->Shown()) p_.tooltip->Unload();
    TooltipPoint(Index, X, Y);
    mTooltipText = p_.buttons->ToolTipText(Index);
    // Remembers which button the tooltip belongs to, so moves and exits of other buttons are
    // ignored.
    mTooltipButton = Index;
    if (p_.tooltipTimer) p_.tooltipTimer->SetEnabled(true);
}

void ViewerToolbar::MouseMove(int16_t Index, float X, float Y) {
    if (Index == mTooltipButton) TooltipPoint(Index, X, Y);
}

void ViewerToolbar::MouseExit(int16_t Index) {
    // If the next button's enter comes before this exit, the numbers differ and the new button's
    // timer keeps running.
    if (Index == mTooltipButton && p_.tooltipTimer) p_.tooltipTimer->SetEnabled(false);
    if (Index == 50 && dock_) dock_->AutoHideToolbar(false, 0, true);
}

void ViewerToolbar::tmrTooltip_Timer() {
    // Switched off at the first tick, so each hover shows the tooltip once.
    if (p_.tooltipTimer) p_.tooltipTimer->SetEnabled(false);
    if (p_.tooltip) p_.tooltip->Show(mTooltipText, mTooltipLeft, mTooltipTop);
}

void ViewerToolbar::tmrTools_Timer() {
    if (p_.toolsTimer) p_.toolsTimer->SetEnabled(false);
    if (p_.toolsColor) p_.toolsColor->SetVisible(false);
    if (p_.toolsWidth) p_.toolsWidth->SetVisible(false);
}

// The ratio is taken per axis, with the 96 dpi value when no screen is attached. At 15 twips per
// pixel, 22.5 twips (1.5) and 37.5 twips (2.5) both round to 2.
int32_t ViewerToolbar::ToPixelsX(double twips) const {
    return RoundHalfEven(twips / (p_.screen ? p_.screen->TwipsPerPixelX() : kTwipsPerPixel96Dpi));
}
int32_t ViewerToolbar::ToPixelsY(double twips) const {
    return RoundHalfEven(twips / (p_.screen ? p_.screen->TwipsPerPixelY() : kTwipsPerPixel96Dpi));
}
int32_t ViewerToolbar::ToTwipsX(double pixels) const {
    return RoundHalfEven(pixels * (p_.screen ? p_.screen->TwipsPerPixelX() : kTwipsPerPixel96Dpi));
}
int32_t ViewerToolbar::ToTwipsY(double pixels) const {
    return RoundHalfEven(pixels * (p_.screen ? p_.screen->TwipsPerPixelY() : kTwipsPerPixel96Dpi));
}

}  // namespace orvoview::viewer
