// "Probe Setup": the probe tool's shape (rectangle or ellipse) and size
// (1 to 80 pixels each way), with a preview of the shape.
#pragma once

#include "orvoview/viewer/engine/ICell.h"
#include "platform/forms/CheckBox.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Label.h"
#include "platform/forms/OleControl.h"
#include "platform/forms/SSCommand.h"
#include "platform/forms/SSRibbon.h"
#include "platform/forms/ScrollBar.h"
#include "platform/forms/TextBox.h"

namespace orvoview::viewer {

class clsMeasures;

class frmProbe : public orvo::forms::Form {
public:
    explicit frmProbe(clsMeasures& measures);

    // True when confirmed; the probe settings are then written and marked for storing.
    static bool ShowMe(clsMeasures& measures, orvo::forms::Form* frm = nullptr);
    void Prepare();  // ShowMe's steps before the dialog shows
    void Finish();   // ShowMe's step after it closed
    bool Result() const { return result_; }
    // The preview's shape, left, top, right, bottom in its 84 by 84 area.
    const RoiRect& PreviewRect() const { return preview_; }
    int32_t PreviewKind() const { return previewKind_; }

    orvo::forms::ControlArray<orvo::forms::SSRibbon> pbType{this, u"pbType"};
    orvo::forms::ControlArray<orvo::forms::TextBox> txtData{this, u"txtData"};
    orvo::forms::ControlArray<orvo::forms::VScrollBar> VScroll1{this, u"VScroll1"};
    orvo::forms::Ctl<orvo::forms::CheckBox> Check1{this, u"Check1"};
    orvo::forms::Ctl<orvo::forms::OleControl> VImage1{this, u"VImage1"};
    orvo::forms::ControlArray<orvo::forms::Label> Label1{this, u"Label1"};
    orvo::forms::ControlArray<orvo::forms::SSCommand> cmdProbe{this, u"cmdProbe"};

    // Handlers, public for tests. ValidateBox false: the focus stays in the box.
    bool ValidateBox(int index);
    void Press(int index);  // cmdProbe(index)

protected:
    void Form_Load() override;

private:
    bool ClampProbeSize(int index);  // true when the box had to be corrected
    void DrawProbePreview();

    clsMeasures& m_;
    bool result_ = false, started_ = false;
    int32_t tool_ = 0, width_ = 0, height_ = 0;
    RoiRect preview_;
    int32_t previewKind_ = 0;
};

}  // namespace orvoview::viewer
