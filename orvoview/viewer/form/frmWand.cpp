/*
 * Lets the user edit one number, the wand precision, through a text box and a scroll bar that
 * follow each other. ShowMe calls Prepare, shows the form modally, then calls Finish. Press keeps
 * the confirmed number in precision_, and Finish writes it to the measures object once the form
 * has gone, so a cancelled dialog changes nothing there.
 */
#include "orvoview/viewer/form/frmWand.h"

#include <algorithm>

#include "orvoview/core/mdlConversions.h"
#include "orvoview/core/mdlMain.h"
#include "orvoview/core/mdlResStringsFun.h"
#include "orvoview/viewer/form/DialogDesign.h"
#include "orvoview/viewer/form/ModalDialog.h"
#include "orvoview/viewer/form/clsMeasureTextBoxes.h"
#include "orvoview/viewer/form/clsMeasures.h"
#include "platform/forms/core/Conversion.h"

namespace orvoview::viewer {

using namespace orvo::forms;

namespace {

constexpr int32_t kMaxPrecision = 30000;

FormDesign WandDesign() {
    FormDesign d = FixedDialogDesign(u"frmWandPrecision", 3480, 1320);
    d.controls.push_back({u"Label1", &Make<Label>, 1, 120, 225, 1215, 255, {{u"Caption", u"#1389"}}, {}});
    d.controls.push_back(
        {u"txtData", &Make<TextBox>, -1, 1395, 180, 975, 315, {{u"MaxLength", 5L}, {u"Alignment", 1L}}, {}});
    d.controls.push_back({u"VScroll1",
                          &Make<VScrollBar>,
                          -1,
                          2370,
                          180,
                          255,
                          315,
                          {{u"Min", 1L}, {u"Max", long(kMaxPrecision)}, {u"Value", 1L}},
                          {}});
    AddOkCancel(d.controls, u"cmdProbe", 765, {0, 780}, {1, 2100});
    return d;
}

}  // namespace

frmWandPrecision::frmWandPrecision(clsMeasures& measures) : Form(WandDesign()), m_(measures) {
    // The box may hold what the bar cannot (empty, a separator, up to 99999):
    // the bar then shows the nearest value it has and the text stays as typed.
    txtData.On(&TextBox::Change, [this] {
        const String text = txtData->Text();
        // An empty or half-typed entry leaves the bar where it was.
        if (!IsNumeric(text)) return;
        const double v = Val(text);
        // The upper limit is tested on the double, before rounding to an integer: 99999 gives
        // 30000, 2.5 rounds to 2, and 0 is raised to 1.
        const int32_t bar = v >= kMaxPrecision ? kMaxPrecision : std::max(1, RoundHalfEven(v));
        // Moving the bar raises its own Change, which would replace a typed 99999 by 30000 while
        // the user is still editing.
        fromText_ = true;
        VScroll1->Value(bar);
        fromText_ = false;
    });
    VScroll1.On(&ScrollBar::Change, [this] {
        if (!fromText_) txtData->Text(CStr(long(VScroll1->Value())));
    });
    NumericTextBox(txtData, u"#0");
    cmdProbe.On(&SSCommand::Click, [this](int i) { Press(i); });
}

void frmWandPrecision::Form_Load() {
    Tag(u"#1388");
    Trap([&] { LoadFormStrings(*this); });
}

void frmWandPrecision::Press(int index) {
    if (index == 0) {
        const double v = Val(txtData->Text());
        // Reads the box, not the bar, and limits it again, because the text may lie outside the
        // range: an empty box counts as 0 and is stored as 1.
        precision_ = v >= kMaxPrecision ? kMaxPrecision : MaxLong(1, MinLong(RoundHalfEven(v), kMaxPrecision));
        result_ = true;
    }
    Unload();
}

void frmWandPrecision::Prepare() {
    result_ = false;
    Load();
    // Set after Load; the box's Change handler then brings the bar to the same value.
    txtData->Text(CStr(long(m_.WandPrecision)));
}

void frmWandPrecision::Finish() {
    if (Loaded()) Unload();
    if (!result_) return;
    m_.WandPrecision = precision_;
    m_.bStore = true;
}

bool frmWandPrecision::ShowMe(clsMeasures& measures, Form* frm) {
    auto form = New<frmWandPrecision>(measures);
    form->Prepare();
    ShowModalCentered(*form, frm);
    form->Finish();
    return form->Result();
}

}  // namespace orvoview::viewer
