/*
 * Shows an image's current calibration in a one-row grid and lets the user choose what to do with
 * it. Form_Load fills the grid from the image, Press turns the button into a result and closes the
 * form, and ShowMe returns that result: 1 or 2 for the two action buttons, 0 for cancelling.
 */
#include "orvoview/viewer/form/frmCalibrationSelect.h"

#include "orvoview/core/mdlMain.h"
#include "orvoview/core/mdlResStringsFun.h"
#include "orvoview/core/mdlStrings.h"
#include "orvoview/viewer/form/Calibration.h"
#include "orvoview/viewer/form/DialogDesign.h"
#include "orvoview/viewer/form/ModalDialog.h"
#include "platform/forms/core/Format.h"

namespace orvoview::viewer {

using namespace orvo::forms;

namespace {

FormDesign SelectDesign() {
    FormDesign d = FixedDialogDesign(u"frmSelectCalibration", 6375, 1485);
    d.controls.push_back({u"Grid2", &Make<FlexGrid>, -1, 120, 120, 6135, 630, {}, {}});
    d.controls.push_back({u"VButton1",
                          &Make<SSCommand>,
                          1,
                          2340,
                          930,
                          1290,
                          375,
                          {{u"PictureFrame", 1L}, {u"Tag", u"6043"}, {u"Default", true}},
                          {}});
    d.controls.push_back({u"VButton1", &Make<SSCommand>, 2, 3705, 930, 1200, 375, {{u"PictureFrame", 6L}}, {}});
    d.controls.push_back(
        {u"VButton1", &Make<SSCommand>, 0, 4980, 930, 1200, 375, {{u"PictureFrame", 2L}, {u"Cancel", true}}, {}});
    return d;
}

}  // namespace

frmSelectCalibration::frmSelectCalibration(clsImage& cImage) : Form(SelectDesign()), image_(cImage) {
    // Press receives the button's picture number, so the pictures set in the design decide what
    // each button does.
    VButton1.On(&SSCommand::Click, [this](int i) { Press(VButton1(i).PictureFrame()); });
}

void frmSelectCalibration::Form_Load() {
    Tag(u"#1258");
    Trap([&] { LoadFormStrings(*this); });
    result_ = 0;
    FlexGrid& g = *Grid2;
    // The row count is set before the fixed row, because the grid needs at least one row that is
    // not fixed.
    g.Rows(2);
    g.Cols(4);
    g.FixedRows(1);
    g.FixedCols(0);
    // Bars separate the columns and "<" aligns a column to the left; the texts become the headings
    // in the fixed row.
    g.FormatString(u"<" + GetTextById(1254) + u"|<" + GetTextById(1255) + u"|<" + GetTextById(1256) + u"|" +
                   GetTextById(1257));
    for (long c = 0; c < 4; ++c) g.ColWidth(c, 1500);
    // Any nonzero ID counts as calibrated, including the 2 that frmCalibration sets.
    const bool calibrated = image_.CalibrationID != 0;
    if (calibrated) {
        const clsCalibration& c = image_.Calibration();
        g.TextMatrix(1, 0, FormatNumber(c.XW, 4));
        g.TextMatrix(1, 1, FormatNumber(c.YH, 4));
        g.TextMatrix(1, 2, FormatNumber(c.Aspect, 4));
        g.TextMatrix(1, 3, c.Unit);
    } else {
        // An uncalibrated image is shown as 1 by 1 with aspect 1 in pixels.
        for (long col = 0; col < 3; ++col) g.TextMatrix(1, col, u"1");
        g.TextMatrix(1, 3, u"pixel");
    }
    // With no calibration there is nothing to remove, so the button with picture 6 is disabled.
    VButton1(2).Enabled(calibrated);
}

// Kind 6 clears the image's calibration at once and gives 2. Kind 1 changes nothing here: its
// result 1 leaves the next step to the caller.
void frmSelectCalibration::Press(int kind) {
    if (kind == 1) {
        result_ = 1;
    } else if (kind == 6) {
        image_.CalibrationID = 0;
        SetCalibrationID(image_.Calibration(), 0, 0, 0, 0, {});
        result_ = 2;
    } else {
        result_ = 0;
    }
    Unload();
}

int16_t frmSelectCalibration::ShowMe(Form* frm, clsImage& cImage) {
    auto form = New<frmSelectCalibration>(cImage);
    form->Load();
    ShowModalCentered(*form, frm);
    return form->Result();
}

}  // namespace orvoview::viewer
