// "Resample": the new width and height of the active image, optionally
// keeping the image's proportions. The boxes start from the last confirmed
// size; OK keeps it in the measurement settings' Roi.
#pragma once

#include "platform/forms/CheckBox.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Label.h"
#include "platform/forms/SSCommand.h"
#include "platform/forms/TextBox.h"

namespace orvoview::viewer {

class clsMeasures;

class frmResample : public orvo::forms::Form {
public:
    explicit frmResample(clsMeasures& measures);

    static bool ShowMe(int32_t nWidth, int32_t nHeight, orvo::forms::Form* frm, clsMeasures& measures);
    void Prepare(int32_t nWidth, int32_t nHeight);
    bool Finish();
    bool Result() const { return confirmed_; }

    // The other side for a typed one: whole(whole(value) x other / this); -1
    // when the image has no size to take the proportion from.
    static int32_t AspectSide(double value, int32_t thisDimension, int32_t otherDimension);

    orvo::forms::ControlArray<orvo::forms::TextBox> Text1{this, u"Text1"};
    orvo::forms::ControlArray<orvo::forms::Label> Label1{this, u"Label1"};
    orvo::forms::Ctl<orvo::forms::CheckBox> Check1{this, u"Check1"};
    orvo::forms::ControlArray<orvo::forms::SSCommand> cmdButton{this, u"cmdButton"};

    // Validate of a box: false keeps the focus there (the box is emptied).
    bool ValidateBox(int index);
    void Press(int index);  // 0 OK (refused while a box holds no size), 1 Cancel

protected:
    void Form_Load() override;

private:
    clsMeasures& m_;
    int32_t width_ = 0, height_ = 0;
    bool confirmed_ = false;
};

}  // namespace orvoview::viewer
