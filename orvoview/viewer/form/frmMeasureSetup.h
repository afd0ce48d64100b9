// "Select for Measure": which measurements lines, angles, closed shapes and
// probes get and which label closed shapes and probes show. The rules keep a
// chosen label's measurement ticked and a "Show Label" box only with its measurement.
#pragma once

#include "platform/forms/CheckBox.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Frame.h"
#include "platform/forms/Label.h"
#include "platform/forms/SSCommand.h"

namespace orvoview::viewer {

class clsMeasures;

class frmSelectForMeasure : public orvo::forms::Form {
public:
    explicit frmSelectForMeasure(clsMeasures& measures);

    static void ShowMe(clsMeasures& measures, orvo::forms::Form* frm = nullptr);
    void Press(int index);  // VButton1(index): 1 OK, 0 Cancel

    orvo::forms::Ctl<orvo::forms::Frame> Frame1{this, u"Frame1"};
    orvo::forms::ControlArray<orvo::forms::Frame> Frame2{this, u"Frame2"};
    orvo::forms::ControlArray<orvo::forms::CheckBox> chk{this, u"chk"};
    orvo::forms::ControlArray<orvo::forms::ComboBox> Combo1{this, u"Combo1"};
    orvo::forms::ControlArray<orvo::forms::Label> Label2{this, u"Label2"};
    orvo::forms::ControlArray<orvo::forms::SSCommand> VButton1{this, u"VButton1"};

protected:
    void Form_Load() override;

private:
    void chk_Click(int index);
    void CheckLabelledMeasure();
    void CheckLineMeasures();

    clsMeasures& m_;
};

}  // namespace orvoview::viewer
