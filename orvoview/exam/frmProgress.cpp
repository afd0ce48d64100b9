/*
 * Builds the progress dialog from a design table and drives it for a loop running elsewhere.
 * ShowMe sets the range, value and captions before the window appears; afterwards the loop moves
 * the bar, changes the captions and adds error lines, and most of these setters end in Refresh so
 * the change shows while the loop runs. The outer height decides which part is visible, so
 * loading, the Cancel setting and the first error each set it. Clicking the button unloads the
 * form and leaves Cancel for the loop to read.
 */
#include "orvoview/exam/frmProgress.h"

#include <cstdlib>

#include "orvoview/controls/ControlTexts.h"
#include "orvoview/core/mdlMain.h"
#include "orvoview/core/mdlResStringsFun.h"
#include "resources/Pictures.h"

namespace orvoview {

using namespace orvo::forms;

namespace {

// The error box reaches down to 2085 + 1620 = 3705 twips; the smaller height set in Form_Load
// keeps it out of sight until AddError.
FormDesign ProgressDesign() {
    return FormDesign{u"frmProgress",
                      5745,
                      3855,
                      {{u"BorderStyle", vbFixedDialog},
                       {u"ControlBox", false},
                       {u"MinButton", false},
                       {u"MaxButton", false},
                       {u"ShowInTaskbar", false},
                       {u"StartUpPosition", vbStartUpManual}},
                      {
                          {u"Animation1", &Make<Animation>, -1, 0, 0, 5745, 915, {{u"BackColor", long(vbMenuBar)}}, {}},
                          {u"lblProgress", &Make<Label>, 0, 150, 930, 5490, 285, {}, {}},
                          {u"lblProgress", &Make<Label>, 1, 150, 1260, 5490, 285, {}, {}},
                          {u"gauProgress", &Make<ProgressBar>, -1, 150, 1590, 4275, 255, {}, {}},
                          {u"cmdCancel",
                           &Make<SSCommand>,
                           -1,
                           4500,
                           1560,
                           1125,
                           375,
                           {{u"Caption", u"Cancel"}, {u"PictureFrame", 2}, {u"Cancel", true}},
                           {}},
                          {u"txtError",
                           &Make<TextBox>,
                           -1,
                           150,
                           2085,
                           5475,
                           1620,
                           {{u"MultiLine", true}, {u"ScrollBars", 3}, {u"Locked", true}},
                           {}},
                      }};
}

}  // namespace

int32_t ClampProgressValue(int32_t value, int32_t min, int32_t max) {
    // Widened to 64 bits because the lowest int32_t has no positive counterpart. In a range of 0
    // to 100, -150 becomes 100 here, while -50 passes and is raised to 0 below.
    if (std::llabs(int64_t(value)) > std::llabs(int64_t(max))) value = max;
    // The bar refuses values outside its range; show the nearest end instead.
    if (value < min) value = min;
    if (value > max) value = max;
    return value;
}

frmProgress::frmProgress() : Form(ProgressDesign()) {
    cmdCancel.On(&SSCommand::Click, [this] {
        // Gone from the screen at once; the polling loop reads Cancel next.
        Unload();
        Cancel = true;
    });
}

// Each step has its own Trap, so a failed text or animation still leaves a sized, centred window.
// The height is set before centring.
void frmProgress::Form_Load() {
    Trap([&] { LoadFormStrings(*this); });
    Trap([&] {
        const orvo::resources::Picture clip = orvo::resources::FindPicture("FILECOPY");
        if (clip) {
            Animation1->Open(clip.data, clip.size);
            Animation1->Play();
        }
    });
    Cancel = false;
    Trap([&] { Height(float(kProgressLoadedHeight)); });
    Trap([&] { CenterForm(*this, nullptr, true); });
}

void frmProgress::ShowMe(const String& FrmCaption, int32_t BarMax, int32_t BarValue, Form* OnForm,
                         const String& FirstCaption, const String& SecondCaption) {
    Caption(FrmCaption);
    // The maximum goes first because the value is clamped to the range in force: 200 set under an
    // old maximum of 100 would stay at 100.
    ProgressBarMax(BarMax);
    ProgressBarValue(BarValue);
    ProgressCaption(FirstCaption, SecondCaption);
    Form* owner = OnForm ? OnForm : MainWindow();
    if (owner && !owner->Loaded()) owner = nullptr;
    const float height = Height();
    Show(vbModeless, owner);
    // The window's frame is known once it is shown: keep the outer height it had.
    if (Height() != height) Height(height);
    Refresh();
}

bool frmProgress::AllowCancel() { return cmdCancel->Visible(); }

// Sets the height in both cases, which also closes an error box already opened, until the next
// AddError.
void frmProgress::AllowCancel(bool allow) {
    cmdCancel->Visible(allow);
    Height(float(allow ? kProgressCancelHeight : kProgressNoCancelHeight));
    Refresh();
}

int32_t frmProgress::ProgressBarMax() { return int32_t(gauProgress->Max()); }

void frmProgress::ProgressBarMax(int32_t max) {
    ProgressBar& bar = *gauProgress;
    // Lowering the maximum to 50 with the bar at 80 sends it to the minimum, not to 50; the caller
    // sets the value again.
    if (bar.Value() > float(max)) bar.Value(bar.Min());  // the bar keeps its value inside its range
    bar.Max(float(max));
}

int32_t frmProgress::ProgressBarValue() { return int32_t(gauProgress->Value()); }

void frmProgress::ProgressBarValue(int32_t value) {
    StoreBarValue(value);
    Refresh();
}

void frmProgress::StoreBarValue(int32_t value) {
    ProgressBar& bar = *gauProgress;
    bar.Value(float(ClampProgressValue(value, int32_t(bar.Min()), int32_t(bar.Max()))));
}

void frmProgress::ProgressCaption(const String& isNewValue, const String& isSecondValue) {
    lblProgress(0).Caption(isNewValue);
    lblProgress(1).Caption(isSecondValue);
}

void frmProgress::AddError(const String& sErr) {
    if (Height() != float(kProgressErrorHeight)) Height(float(kProgressErrorHeight));
    TextBox& box = *txtError;
    // The break goes before each line but the first, so the text never ends in an empty line.
    String text = box.Text();
    if (!text.empty()) text += u"\r\n";
    box.Text(text + sErr);
    Refresh();
}

// Turns the finished window's Cancel button into Close. The click handler stays, so Close also
// unloads the form and sets Cancel.
void frmProgress::StopPlay() {
    Trap([&] { Animation1->Stop(); });
    // The Close face and text of the button set's kind 3.
    Trap([&] {
        cmdCancel->PictureFrame(3);
        cmdCancel->Tag({});  // the localisation named it by its old kind
        LoadFormStrings(*this);
    });
}

}  // namespace orvoview
