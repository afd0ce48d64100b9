/*
 * Edits the region of interest as left, top, width and height, although the settings hold it as
 * left, top, right and bottom. Form_Load converts one way and Press the other, so a rectangle
 * confirmed unchanged comes back the same. ValidateBox guards each box when it is left, and Press
 * uses it again for all four.
 */
#include "orvoview/viewer/form/frmRoi.h"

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

const String kFormat = u"#0";

FormDesign RoiDesign() {
    FormDesign d = FixedDialogDesign(u"frmRoi", 3090, 2445);
    const char16_t* labels[4] = {u"#5574", u"#5575", u"#5576", u"#5577"};
    for (int i = 0; i < 4; ++i) {
        d.controls.push_back(
            {u"Label1", &Make<Label>, i, 180, 225 + 375.0 * i, 1095, 255, {{u"Caption", labels[i]}}, {}});
        d.controls.push_back({u"Text1",
                              &Make<TextBox>,
                              i,
                              1335,
                              180 + 375.0 * i,
                              1515,
                              315,
                              {{u"MaxLength", 4L}, {u"Alignment", 1L}},
                              {}});
    }
    d.controls.push_back({u"V3DLine1", &Make<PictureBox>, -1, 180, 1695, 2730, 30, {}, {}});
    AddOkCancel(d.controls, u"SSCommand1", 1890, {0, 360}, {1, 1650});
    return d;
}

}  // namespace

frmRoi::frmRoi(clsMeasures& measures) : Form(RoiDesign()), m_(measures) {
    NumericTextBoxes(Text1, kFormat);
    Text1.On(&TextBox::Validate, [this](int i, bool& cancel) {
        if (!ValidateBox(i)) cancel = true;
    });
    SSCommand1.On(&SSCommand::Click, [this](int i) { Press(i); });
}

void frmRoi::Form_Load() {
    Tag(u"#5573");
    Trap([&] { LoadFormStrings(*this); });
    result_ = false;
    const clsRect& r = m_.Roi;
    Text1(0).Text(CStr(long(r.Left)));
    Text1(1).Text(CStr(long(r.Top)));
    // A rectangle from 10 to 110 shows as left 10 and width 100.
    Text1(2).Text(CStr(long(r.Right) - r.Left));
    Text1(3).Text(CStr(long(r.Bottom) - r.Top));
    m_.bStore = true;
}

bool frmRoi::ValidateBox(int index) {
    TextBox& box = Text1(index);
    String text = box.Text();
    int16_t key = 0;
    bool cancel = false;
    NumericKeyFilter(text, kFormat, key, cancel);
    if (cancel) return false;
    box.Text(text);
    // Width and height must be above 0. Left and top skip this test, since a region may start at
    // 0.
    if ((index == 2 || index == 3) && !(ValLocale(text) > 0)) {
        box.Text(u"");
        return false;
    }
    return true;
}

void frmRoi::Press(int index) {
    if (index == 0) {
        // OK pressed from the keyboard skips the boxes' checks: a box that
        // would not let the focus go keeps the dialog open.
        for (int i = 0; i < 4; ++i)
            if (!ValidateBox(i)) {
                Trap([&] { Text1(i).SetFocus(); });
                return;
            }
        clsRect& r = m_.Roi;
        r.Left = RoundHalfEven(ValLocale(Text1(0).Text()));
        r.Top = RoundHalfEven(ValLocale(Text1(1).Text()));
        // Uses the Left just stored, so that one must be written first: width 100 with a new left
        // of 10 gives Right = 110. Bottom depends on Top in the same way.
        r.Right = RoundHalfEven(ValLocale(Text1(2).Text()) + r.Left);
        r.Bottom = RoundHalfEven(ValLocale(Text1(3).Text()) + r.Top);
        result_ = true;
    }
    // Reached by OK and Cancel alike; a refused OK has already returned above.
    Unload();
}

bool frmRoi::ShowMe(clsMeasures& measures, Form* frm) {
    auto form = New<frmRoi>(measures);
    form->Load();
    ShowModalCentered(*form, frm);
    return form->Result();
}

}  // namespace orvoview::viewer
