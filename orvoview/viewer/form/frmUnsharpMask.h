// "Unsharp mask": a sharpening amount from 0 to 1000 chosen on a slider,
// previewed as the active cell's display sharpness while the slider moves.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/forms/ControlRef.h"
#include "platform/forms/Label.h"
#include "platform/forms/SSCommand.h"
#include "platform/forms/Slider.h"

namespace orvoview::viewer {

class clsMeasures;

class frmUnsharpMask : public orvo::forms::Form {
public:
    // preview: the owner's SetSharpness.
    frmUnsharpMask(clsMeasures& measures, std::function<void(int32_t)> preview);

    // The confirmed amount (also kept as the next start), or -1 on Cancel.
    static int32_t ShowMe(orvo::forms::Form* frm, int32_t s, clsMeasures& measures,
                          std::function<void(int32_t)> preview);
    void Prepare(int32_t s);  // ShowMe's steps before the dialog shows
    int32_t Finish();         // ShowMe's step after it closed

    orvo::forms::Ctl<orvo::forms::Slider> Slider1{this, u"Slider1"};
    orvo::forms::Ctl<orvo::forms::Label> Label1{this, u"Label1"};
    orvo::forms::ControlArray<orvo::forms::SSCommand> cmdButton{this, u"cmdButton"};

    void Press(int index);  // 0 OK, 1 Cancel

protected:
    void Form_Load() override;

private:
    void Moved();

    clsMeasures& m_;
    std::function<void(int32_t)> preview_;
    orvo::forms::String labelText_;
    int32_t value_ = 0;
    bool confirmed_ = false;
};

}  // namespace orvoview::viewer
