/*
 * Shows a second view of a viewer's localizer in a modeless window. ShowMe loads the form, wraps
 * its imaging control in a view and registers that view with the scout; Form_Unload takes it back.
 * The scout's SecondView flag marks the time in between and keeps OpenScoutWindow from creating
 * another window. The scout gets a plain pointer to a view this form owns.
 */
#include "orvoview/viewer/form/frmScout.h"

#include "kivra/KIVRALibEvents.h"
#include "orvoview/core/FormPosition.h"
#include "orvoview/core/mdlMain.h"
#include "platform/forms/core/Conversion.h"

namespace orvoview::viewer {

using namespace orvo::forms;

namespace {

constexpr int16_t kKeyEscape = 27;

FormDesign ScoutDesign() {
    FormDesign d{u"frmScout",
                 5445,
                 4995,
                 {{u"Caption", u"Scout"},
                  {u"BorderStyle", long(vbSizableToolWindow)},
                  {u"MinButton", false},
                  {u"MaxButton", false},
                  {u"ShowInTaskbar", false},
                  {u"KeyPreview", true},
                  {u"StartUpPosition", long(vbStartUpWindowsDefault)}},
                 {}};
    d.controls.push_back(
        {u"Localizer", &Make<OleControl>, -1, 0, 0, 5445, 4995, {{u"ProgID", u"Kivra.ImageCtrl"}}, {}});
    return d;
}

}  // namespace

frmScout::frmScout() : Form(ScoutDesign()) {
    Localizer.On(&OleControl::ObjectEvent, [this](DISPID id, DISPPARAMS& p) { LocalizerEvent(id, p); });
}

frmScout::~frmScout() = default;

void frmScout::ShowMe(Owner cView, clsScout& cScout, const String& sMonitor) {
    mLoaded = false;
    mMonitor = sMonitor;
    mScout = &cScout;
    mOwner = std::move(cView);
    // mLoaded is still false here, so Form_Unload would neither save a position nor touch the
    // scout.
    if (!cScout.RunOK) return;
    mLoaded = true;
    // mMonitor must be set by now, because Form_Load uses it to find the stored placement.
    Load();  // restores the placement of this monitor
    view_ = std::make_unique<OleScoutView>(*Localizer);
    cScout.SetView2(view_.get());
    cScout.SecondView = true;
    Show(vbModeless, mOwner.form);
}

void frmScout::Form_Load() {
    mLoaded = true;
    FormAdapter me(*this);
    LoadFormPosition(me, vbNormal, kAppName, false, mMonitor);
    // No measurement label prefixes: the control keeps its own.
}

void frmScout::Form_Resize() {
    // A minimised window has no useful client area to fit the control to.
    if (WindowState() == vbMinimized) return;
    Localizer->Move(0, 0, ScaleWidth(), ScaleHeight());
}

void frmScout::Form_KeyDown(int16_t& KeyCode, int16_t) {
    if (KeyCode == kKeyEscape) {
        // Clears the key so that it is not processed further after the window has closed.
        KeyCode = 0;
        Unload();
    }
}

// Handles keys pressed while the imaging control has the focus, so Esc closes the window from
// there as well as through Form_KeyDown.
void frmScout::LocalizerEvent(DISPID id, DISPPARAMS& p) {
    if (id == IImageCtrlEventsId::DblClick) {
        if (mOwner.ShowScoutLine) mOwner.ShowScoutLine();
    } else if (id == IImageCtrlEventsId::KeyDown && p.cArgs >= 2) {
        // Arguments arrive reversed: Shift, then KeyCode by reference.
        const VARIANT& code = p.rgvarg[1];
        // The key code is accepted by reference or by value; other types give 0, which matches no
        // key tested here.
        const int16_t key = code.vt == (VT_BYREF | VT_I2) && code.piVal ? *code.piVal
                            : code.vt == VT_I2                          ? code.iVal
                                                                        : 0;
        if (key == kKeyEscape) Unload();
    }
}

void frmScout::Form_Unload(int16_t&) {
    // Clearing the flag right away makes a second call do nothing.
    if (!mLoaded) return;
    mLoaded = false;
    FormAdapter me(*this);
    SaveFormPosition(me, kAppName, false, mMonitor);
    if (mScout) {
        mScout->SecondView = false;
        // The scout must let go of the view before this form destroys it, or it would keep a
        // dangling pointer.
        mScout->SetView2(nullptr);
        mScout = nullptr;
    }
}

void OpenScoutWindow(frmScout::Owner owner, clsScout& scout, int32_t monitor) {
    if (scout.SecondView) return;
    auto window = New<frmScout>();
    window->ShowMe(std::move(owner), scout, CStr(long(monitor)));
}

void CloseScoutWindow(clsScout& scout) {
    for (Form* form : Forms())
        if (auto* w = dynamic_cast<frmScout*>(form); w && w->Scout() == &scout) w->Unload();
}

}  // namespace orvoview::viewer
