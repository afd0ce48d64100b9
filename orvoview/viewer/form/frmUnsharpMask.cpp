/*
 * Runs a small modal dialog around one slider and carries the chosen number back to the shared
 * measurement settings. ShowMe keeps a fixed order: Prepare sets the start value and loads the
 * controls, the modal display runs, and Finish reads the outcome. Both slider events go through
 * Moved, which rewrites the label and hands the number to the preview callback. Press records a
 * number for OK alone, and without it Finish returns -1 and leaves the settings as they were.
 */
#include "orvoview/viewer/form/frmUnsharpMask.h"

#include <algorithm>

#include "orvoview/core/mdlMain.h"
#include "orvoview/core/mdlResStringsFun.h"
#include "orvoview/viewer/form/DialogDesign.h"
#include "orvoview/viewer/form/ModalDialog.h"
#include "orvoview/viewer/form/clsMeasures.h"
#include "platform/forms/core/Conversion.h"

namespace orvoview::viewer {

using namespace orvo::forms;

namespace {

FormDesign UnsharpDesign() {
    FormDesign d = FixedDialogDesign(u"frmUnsharpMask", 4800, 1800);
    d.controls.push_back({u"Label1", &Make<Label>, -1, 120, 120, 4440, 255, {{u"Caption", u"#4054"}}, {}});
    d.controls.push_back(
        {u"Slider1",
         &Make<Slider>,
         -1,
         120,
         420,
         4440,
         435,
         {{u"Min", 0L}, {u"Max", 1000L}, {u"SmallChange", 1L}, {u"LargeChange", 10L}, {u"TickStyle", long(sldNoTicks)}},
         {}});
    AddOkCancel(d.controls, u"cmdButton", 1080, {0, 2040}, {1, 3360});
    return d;
}

}  // namespace

frmUnsharpMask::frmUnsharpMask(clsMeasures& measures, std::function<void(int32_t)> preview)
    : Form(UnsharpDesign()), m_(measures), preview_(std::move(preview)) {
    Slider1.On(&Slider::Scroll, [this] { Moved(); });
    Slider1.On(&Slider::Change, [this] { Moved(); });
    cmdButton.On(&SSCommand::Click, [this](int i) { Press(i); });
}

void frmUnsharpMask::Form_Load() {
    Tag(u"#4053");
    Trap([&] { LoadFormStrings(*this); });
    // Moved rebuilds the whole caption from this copy; appending to the label itself would give
    // "text: 5: 6" on the second move.
    labelText_ = Label1->Caption();
}

void frmUnsharpMask::Moved() {
    const long v = Slider1->Value();
    Label1->Caption(labelText_ + u": " + CStr(v));
    if (preview_) preview_(int32_t(v));
}

void frmUnsharpMask::Press(int index) {
    if (index == 0) {
        value_ = int32_t(Slider1->Value());
        confirmed_ = true;
    }
    Unload();
}

void frmUnsharpMask::Prepare(int32_t s) {
    confirmed_ = false;
    // An s of 0 stands for "no amount given" and falls back on the last confirmed one.
    value_ = s != 0 ? s : m_.UnsharpMask;
    Load();
    // Load has to come first, as Form_Load reads the plain caption. The clamp keeps the slider in
    // its range: 1500 starts it at 1000.
    Slider1->Value(std::clamp<long>(value_, 0, 1000));
}

int32_t frmUnsharpMask::Finish() {
    // Press has already unloaded the form when a button closed it.
    if (Loaded()) Unload();
    if (!confirmed_) return -1;
    m_.UnsharpMask = value_;
    // Kept at program end with the other measurement settings.
    m_.bStore = true;
    return value_;
}

int32_t frmUnsharpMask::ShowMe(Form* frm, int32_t s, clsMeasures& measures, std::function<void(int32_t)> preview) {
    auto form = New<frmUnsharpMask>(measures, std::move(preview));
    form->Prepare(s);
    ShowModalCentered(*form, frm);
    return form->Finish();
}

}  // namespace orvoview::viewer
