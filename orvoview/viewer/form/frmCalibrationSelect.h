// "Current Calibration": shows one image's calibration; "Apply to All" asks
// for it on every image of the view, Delete removes it.
#pragma once

#include "orvoview/records/clsImage.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/FlexGrid.h"
#include "platform/forms/SSCommand.h"

namespace orvoview::viewer {

class frmSelectCalibration : public orvo::forms::Form {
public:
    explicit frmSelectCalibration(clsImage& cImage);

    // 0 closed without action, 1 apply to all images, 2 the calibration was removed.
    static int16_t ShowMe(orvo::forms::Form* frm, clsImage& cImage);
    int16_t Result() const { return result_; }
    void Press(int kind);  // a button of that kind (1 OK/Apply, 2 Cancel, 6 Delete)

    orvo::forms::Ctl<orvo::forms::FlexGrid> Grid2{this, u"Grid2"};
    orvo::forms::ControlArray<orvo::forms::SSCommand> VButton1{this, u"VButton1"};

protected:
    void Form_Load() override;

private:
    clsImage& image_;
    int16_t result_ = 0;
};

}  // namespace orvoview::viewer
