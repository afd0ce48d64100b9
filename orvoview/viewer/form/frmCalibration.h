// "Spatial Calibration": turns a calibration line into the physical size of
// one pixel. The user gives the line's true length, the pixel aspect and the
// unit; OK stores the result in the settings' calibration and the image record.
#pragma once

#include "orvoview/records/clsImage.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Label.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/SSCommand.h"
#include "platform/forms/TextBox.h"

namespace orvoview::viewer {

class clsMeasures;

class frmCalibration : public orvo::forms::Form {
public:
    explicit frmCalibration(clsMeasures& measures);

    // pixels: the line's length as the cell measured it; orgDX, orgDY its end
    // minus its start in image pixels. True when confirmed: cImg then holds
    // CalibrationID 2 and the new calibration.
    static bool ShowMe(float pixels, float orgDX, float orgDY, clsImage& cImg, clsMeasures& measures,
                       orvo::forms::Form* frm = nullptr);
    // Fills the loaded dialog (the part of ShowMe before it is shown).
    void Prepare(float pixels, float orgDX, float orgDY);
    bool Result() const { return result_; }

    orvo::forms::ControlArray<orvo::forms::TextBox> Text1{this, u"Text1"};
    orvo::forms::ControlArray<orvo::forms::Label> Label1{this, u"Label1"};
    orvo::forms::Ctl<orvo::forms::ComboBox> cmb{this, u"cmb"};
    orvo::forms::Ctl<orvo::forms::PictureBox> V3DLine1{this, u"V3DLine1"};
    orvo::forms::ControlArray<orvo::forms::SSCommand> VButton1{this, u"VButton1"};

    // Handlers, public for tests.
    void OK();
    bool ValidateBox(int index);  // false: the focus stays in the box

protected:
    void Form_Load() override;

private:
    clsMeasures& m_;
    float orgDX_ = 0, orgDY_ = 0;
    bool result_ = false;
};

}  // namespace orvoview::viewer
