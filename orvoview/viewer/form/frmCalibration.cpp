/*
 * Runs the dialog that turns a drawn line of known length into a pixel size. ShowMe creates the
 * form, Prepare loads it and enters the measured length, and the modal loop runs until OK or
 * Cancel unloads it. OK computes the size and writes it to the shared measures, from where ShowMe
 * copies it to the image. Cancelling leaves both untouched.
 */
#include "orvoview/viewer/form/frmCalibration.h"

#include "orvoview/core/mdlConversions.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/core/mdlMain.h"
#include "orvoview/core/mdlResStringsFun.h"
#include "orvoview/core/mdlStrings.h"
#include "orvoview/viewer/form/Calibration.h"
#include "orvoview/viewer/form/DialogDesign.h"
#include "orvoview/viewer/form/ModalDialog.h"
#include "orvoview/viewer/form/clsMeasureTextBoxes.h"
#include "orvoview/viewer/form/clsMeasures.h"
#include "platform/forms/core/Format.h"
#include "platform/forms/core/Strings.h"

namespace orvoview::viewer {

using namespace orvo::forms;

namespace {

const String kFormat = u"#0.0000";
// The text table has no text for it: the one message of this dialog in English only.
const String kNoLengthText = u"The calibration line has no length. Draw a longer line, or press Cancel.";

// Text1's index gives each box its meaning: 0 the measured pixels, 1 the true length, 2 the pixel
// aspect. Rows are 390 apart, so the boxes stand at 180, 570 and 960, and the unit list at 1350 is
// the fourth row. Index -1 marks a control that is not part of an array.
FormDesign CalibrationDesign() {
    FormDesign d = FixedDialogDesign(u"frmCalibration", 3375, 2580);
    const char16_t* labels[4] = {u"#1234", u"#1235", u"#1236", u"#1237"};
    for (int i = 0; i < 4; ++i)
        d.controls.push_back(
            {u"Label1", &Make<Label>, i, 180, 210 + 390.0 * i, 1215, 255, {{u"Caption", labels[i]}}, {}});
    for (int i = 0; i < 3; ++i) {
        std::vector<Property> props{{u"MaxLength", 20L}, {u"Alignment", 1L}};
        if (i == 0) props.push_back({u"Locked", true});
        d.controls.push_back({u"Text1", &Make<TextBox>, i, 1455, 180 + 390.0 * i, 1710, 315, props, {}});
    }
    d.controls.push_back({u"cmb", &Make<ComboBox>, -1, 1455, 1350, 1710, 315, {{u"Style", 2L}}, {}});
    d.controls.push_back({u"V3DLine1", &Make<PictureBox>, -1, 180, 1815, 3015, 30, {}, {}});
    AddOkCancel(d.controls, u"VButton1", 1995, {0, 675}, {1, 1965});
    return d;
}

}  // namespace

frmCalibration::frmCalibration(clsMeasures& measures) : Form(CalibrationDesign()), m_(measures) {
    NumericTextBoxes(Text1, kFormat);
    // Box 0 is locked and filled by Prepare, so it is not checked. Setting cancel keeps the focus
    // in the box that failed.
    Text1.On(&TextBox::Validate, [this](int i, bool& cancel) {
        if (i != 0 && !ValidateBox(i)) cancel = true;
    });
    VButton1.On(&SSCommand::Click, [this](int i) {
        // The button is told by its picture, not its index: picture 1 confirms, any other cancels.
        if (VButton1(i).PictureFrame() == 1) {
            OK();
        } else {
            result_ = false;
            Unload();
        }
    });
}

void frmCalibration::Form_Load() {
    Tag(u"#1239");
    // An error while loading the texts is caught, so the dialog still gets its default values
    // below.
    Trap([&] { LoadFormStrings(*this); });
    // Closing the form without pressing a button therefore counts as cancelling.
    result_ = false;
    Text1(1).SelStart(0);
    Text1(1).SelLength(int(Text1(1).Text().size()));
    Text1(2).Text(Format(1.0, kFormat));
    ComboBox& list = *cmb;
    list.Clear();
    for (const String& unit : kCalibrationUnits) list.AddItem(unit);
    // The settings keep the index in range; a value set by code past it shows "mm".
    const int index =
        m_.TableDefUnit >= 0 && m_.TableDefUnit < int(kCalibrationUnits.size()) ? m_.TableDefUnit : kDefaultUnitIndex;
    list.ListIndex(index);
}

void frmCalibration::Prepare(float pixels, float orgDX, float orgDY) {
    // Loading comes first, so that Form_Load's defaults are set before the lengths are entered.
    Load();
    Text1(0).Text(Format(double(pixels), kFormat));
    Text1(1).Text(Format(double(pixels), kFormat));
    orgDX_ = orgDX;
    orgDY_ = orgDY;
}

// Works on a copy of the text: if the filter refuses it, the box keeps what was typed. Otherwise
// the filtered text is written back, and a value not above zero, such as 0, empties the box and
// fails.
bool frmCalibration::ValidateBox(int index) {
    TextBox& box = Text1(index);
    String text = box.Text();
    int16_t key = 0;
    bool cancel = false;
    NumericKeyFilter(text, kFormat, key, cancel);
    if (cancel) return false;
    box.Text(text);
    if (!(ValLocale(text) > 0)) {
        box.Text(u"");
        return false;
    }
    return true;
}

// Checks both numbers again itself before using them, and puts the focus on the first bad one. The
// negated comparison also turns away a value that is not a number. Nothing is stored until every
// check has passed.
void frmCalibration::OK() {
    const double L = ValLocale(Text1(1).Text());
    if (!(L > 0)) {
        Trap([&] { Text1(1).SetFocus(); });
        return;
    }
    const double a = ValLocale(Text1(2).Text());
    if (!(a > 0)) {
        Trap([&] { Text1(2).SetFocus(); });
        return;
    }
    const std::optional<PixelSize> p = CalibrateLine(float(L), float(a), orgDX_, orgDY_);
    if (!p) {
        // A line without length cannot be calibrated on: the user is told why, the dialog stays for Cancel.
        ShowMessageBox(kNoLengthText, GetTextById(1239));
        return;
    }
    SetCalibrationID(m_.Calibration, 1, p->XW, p->YH, float(a), Trim(cmb->Text()));
    result_ = true;
    // The unit's list position is kept so that Form_Load preselects it the next time.
    m_.TableDefUnit = int16_t(cmb->ListIndex());
    m_.bStore = true;
    Unload();
}

bool frmCalibration::ShowMe(float pixels, float orgDX, float orgDY, clsImage& cImg, clsMeasures& measures, Form* frm) {
    auto form = New<frmCalibration>(measures);
    form->Prepare(pixels, orgDX, orgDY);
    ShowModalCentered(*form, frm);
    if (!form->Result()) return false;
    cImg.CalibrationID = 2;
    // OK has just written this record through the same measures object, so the image gets exactly
    // the values stored there.
    const clsCalibration& c = measures.Calibration;
    SetCalibrationID(cImg.Calibration(), 1, c.XW, c.YH, c.Aspect, c.Unit);
    return true;
}

}  // namespace orvoview::viewer
