// "Wand Setup": the magic wand's precision, 1 to 30000.
#pragma once

#include "platform/forms/ControlRef.h"
#include "platform/forms/Label.h"
#include "platform/forms/SSCommand.h"
#include "platform/forms/ScrollBar.h"
#include "platform/forms/TextBox.h"

namespace orvoview::viewer {

// Declares the modal precision dialog, whose static ShowMe creates the form and takes it from
// Prepare to Finish.
class clsMeasures;

class frmWandPrecision : public orvo::forms::Form {
public:
    explicit frmWandPrecision(clsMeasures& measures);

    // True when confirmed; WandPrecision is then written and marked for storing.
    static bool ShowMe(clsMeasures& measures, orvo::forms::Form* frm = nullptr);
    void Prepare();
    void Finish();
    bool Result() const { return result_; }
    // Index 0 confirms and keeps the number; any other index just unloads.
    void Press(int index);  // cmdProbe(index)

    orvo::forms::Ctl<orvo::forms::TextBox> txtData{this, u"txtData"};
    orvo::forms::Ctl<orvo::forms::VScrollBar> VScroll1{this, u"VScroll1"};
    orvo::forms::ControlArray<orvo::forms::Label> Label1{this, u"Label1"};
    orvo::forms::ControlArray<orvo::forms::SSCommand> cmdProbe{this, u"cmdProbe"};

protected:
    void Form_Load() override;

private:
    // Held by reference, so the measures object must outlive the form.
    clsMeasures& m_;
    bool result_ = false;
    // True while the text moves the bar, so that the bar does not write back.
    bool fromText_ = false;
    // Set by Press(0); meaningful only when result_ is true.
    int32_t precision_ = 0;
};

}  // namespace orvoview::viewer
