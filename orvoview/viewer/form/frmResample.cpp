/*
 * Asks for a new image size and leaves it in the settings. ShowMe runs Prepare, the modal loop and
 * Finish. The image size handed to Prepare serves as the proportion for ValidateBox and is not
 * shown in the boxes. ValidateBox fills in the second side when a box is left, while Press checks
 * both boxes again and writes the settings on OK.
 */
#include "orvoview/viewer/form/frmResample.h"

#include <cmath>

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

constexpr const char16_t* kFormat = u"#0";

FormDesign ResampleDesign() {
    FormDesign d = FixedDialogDesign(u"frmResample", 3360, 1920, {{u"Caption", u"Resample"}});
    const char16_t* labels[2] = {u"#1335", u"#1336"};
    for (int i = 0; i < 2; ++i) {
        d.controls.push_back(
            {u"Label1", &Make<Label>, i, 120, 180 + 400.0 * i, 1200, 255, {{u"Caption", labels[i]}}, {}});
        d.controls.push_back({u"Text1",
                              &Make<TextBox>,
                              i,
                              1440,
                              150 + 400.0 * i,
                              855,
                              315,
                              {{u"MaxLength", 4L}, {u"Alignment", 1L}},
                              {}});
    }
    d.controls.push_back({u"Check1", &Make<CheckBox>, -1, 120, 990, 2175, 255, {{u"Caption", u"#1337"}}, {}});
    AddOkCancel(d.controls, u"cmdButton", 1380, {0, 600}, {1, 1920});
    return d;
}

double BoxValue(const String& text) { return text.empty() ? 0 : ValLocale(text); }

}  // namespace

frmResample::frmResample(clsMeasures& measures) : Form(ResampleDesign()), m_(measures) {
    NumericTextBoxes(Text1, kFormat);
    Text1.On(&TextBox::Validate, [this](int i, bool& cancel) {
        if (!ValidateBox(i)) cancel = true;
    });
    cmdButton.On(&SSCommand::Click, [this](int i) { Press(i); });
}

void frmResample::Form_Load() {
    Trap([&] { LoadFormStrings(*this); });
}

// For an image of 1024 by 768, a typed width of 333 gives 333 * 768 / 1024 = 249.75, so 249. The
// product is formed in double and cannot overflow an int32_t.
int32_t frmResample::AspectSide(double value, int32_t thisDimension, int32_t otherDimension) {
    if (thisDimension <= 0 || otherDimension <= 0) return -1;
    return int32_t(std::floor(std::floor(value) * otherDimension / thisDimension));
}

bool frmResample::ValidateBox(int index) {
    String text = Text1(index).Text();
    int16_t key = 0;
    bool cancel = false;
    NumericKeyFilter(text, kFormat, key, cancel);
    const double v = cancel ? 0 : BoxValue(text);
    // Written as !(v > 0) so that a NaN is refused too, along with 0, negative numbers and text
    // the filter rejected.
    if (!(v > 0) || !std::isfinite(v)) {
        Text1(index).Text(u"");
        return false;
    }
    Text1(index).Text(text);
    if (Check1->Value() == 1) {
        // The typed side is put in relation to the same side of the image: width for box 0, height
        // for box 1.
        const int32_t other = index == 0 ? AspectSide(v, width_, height_) : AspectSide(v, height_, width_);
        // A very small side can round down to 0, as 1 * 600 / 800 does; the other box then keeps
        // its old text.
        if (other > 0) Text1(1 - index).Text(CStr(long(other)));
    }
    return true;
}

void frmResample::Press(int index) {
    if (index == 0) {
        // A size of 0 would reach the control: the dialog stays until both boxes hold one.
        for (int i = 0; i < 2; ++i)
            if (!(BoxValue(Text1(i).Text()) > 0)) {
                Trap([&] { Text1(i).SetFocus(); });
                return;
            }
        // The boxes are taken as they stand. Ticking Check1 does not recompute a side by itself;
        // that happens when a box is validated.
        m_.Roi.Width = RoundHalfEven(BoxValue(Text1(0).Text()));
        m_.Roi.Height = RoundHalfEven(BoxValue(Text1(1).Text()));
        m_.Roi.KeepAspect = Check1->Value() == 1;
        m_.bStore = true;
        confirmed_ = true;
    }
    Unload();
}

// The image size is stored before Load, so it is in place before a box can be validated. Clearing
// confirmed_ makes every way of closing other than OK count as Cancel.
void frmResample::Prepare(int32_t nWidth, int32_t nHeight) {
    confirmed_ = false;
    width_ = nWidth;
    height_ = nHeight;
    Load();
    Text1(0).Text(CStr(long(m_.Roi.Width)));
    Text1(1).Text(CStr(long(m_.Roi.Height)));
    Check1->Value(m_.Roi.KeepAspect ? 1 : 0);
}

bool frmResample::Finish() {
    if (Loaded()) Unload();
    return confirmed_;
}

bool frmResample::ShowMe(int32_t nWidth, int32_t nHeight, Form* frm, clsMeasures& measures) {
    auto form = New<frmResample>(measures);
    form->Prepare(nWidth, nHeight);
    ShowModalCentered(*form, frm);
    return form->Finish();
}

}  // namespace orvoview::viewer
