// The progress window of long loops: the file-copy animation, two caption
// lines, a bar and a Cancel button the loop polls, and an error box that
// opens below once an error line is added. The loop makes a new instance
// for each run; Cancel stays readable after the click unloaded the window.
#pragma once

#include <cstdint>

#include "platform/forms/Animation.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Label.h"
#include "platform/forms/ProgressBar.h"
#include "platform/forms/SSCommand.h"
#include "platform/forms/TextBox.h"

namespace orvoview {

using orvo::forms::String;

// The window heights (twips) of its states.
constexpr double kProgressLoadedHeight = 2130, kProgressCancelHeight = 2460, kProgressNoCancelHeight = 1905,
                 kProgressErrorHeight = 4140;

// What the bar shows for value: a value whose magnitude exceeds the maximum's
// shows the maximum; the result always lies between min and max.
int32_t ClampProgressValue(int32_t value, int32_t min, int32_t max);

class frmProgress : public orvo::forms::Form {
public:
    frmProgress();

    void ShowMe(const String& FrmCaption, int32_t BarMax, int32_t BarValue, orvo::forms::Form* OnForm = nullptr,
                const String& FirstCaption = {}, const String& SecondCaption = {});
    String FormCaption() { return Caption(); }
    void FormCaption(const String& caption) { Caption(caption); }
    bool AllowCancel();
    void AllowCancel(bool allow);
    int32_t ProgressBarMax();
    void ProgressBarMax(int32_t max);
    int32_t ProgressBarValue();
    void ProgressBarValue(int32_t value);
    // The value alone, painted with the window's next paint: for loops that
    // paint at their own pace.
    void StoreBarValue(int32_t value);
    void ProgressCaption(const String& isNewValue, const String& isSecondValue);
    void AddError(const String& sErr);
    void StopPlay();

    bool Cancel = false;

    orvo::forms::Ctl<orvo::forms::Animation> Animation1{this, u"Animation1"};
    orvo::forms::ControlArray<orvo::forms::Label> lblProgress{this, u"lblProgress"};
    orvo::forms::Ctl<orvo::forms::ProgressBar> gauProgress{this, u"gauProgress"};
    orvo::forms::Ctl<orvo::forms::SSCommand> cmdCancel{this, u"cmdCancel"};
    orvo::forms::Ctl<orvo::forms::TextBox> txtError{this, u"txtError"};

protected:
    void Form_Load() override;
    void Form_Activate() override { Refresh(); }
};

}  // namespace orvoview
