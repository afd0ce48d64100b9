// "Roi Setup": the region-of-interest rectangle of the settings as left,
// top, width and height. Opening it marks the settings for storing.
#pragma once

#include "platform/forms/ControlRef.h"
#include "platform/forms/Label.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/SSCommand.h"
#include "platform/forms/TextBox.h"

namespace orvoview::viewer {

class clsMeasures;

class frmRoi : public orvo::forms::Form {
public:
    explicit frmRoi(clsMeasures& measures);

    // True when OK was pressed; the caller then reads clsMeasures::Roi.
    static bool ShowMe(clsMeasures& measures, orvo::forms::Form* frm = nullptr);
    bool Result() const { return result_; }
    void Press(int index);        // SSCommand1(index): 0 OK, 1 Cancel
    bool ValidateBox(int index);  // false: the focus stays in the box

    orvo::forms::ControlArray<orvo::forms::TextBox> Text1{this, u"Text1"};
    orvo::forms::ControlArray<orvo::forms::Label> Label1{this, u"Label1"};
    orvo::forms::Ctl<orvo::forms::PictureBox> V3DLine1{this, u"V3DLine1"};
    orvo::forms::ControlArray<orvo::forms::SSCommand> SSCommand1{this, u"SSCommand1"};

protected:
    void Form_Load() override;

private:
    clsMeasures& m_;
    bool result_ = false;
};

}  // namespace orvoview::viewer
