// The hidden form that holds one imaging control (Kivra's VImage, through
// COM) for code that decodes, converts and writes images off screen. It is
// never shown; it only passes the control's ConvertFrame event on.
#pragma once

#include <cstdint>

#include "platform/forms/ControlRef.h"
#include "platform/forms/Event.h"
#include "platform/forms/Form.h"
#include "platform/forms/OleControl.h"

namespace orvoview {

class frmVImage : public orvo::forms::Form {
public:
    frmVImage();

    // The control's ConvertFrame(CurrentFrame, NumberFrames, Cancel): a handler
    // that sets Cancel stops a running video conversion.
    orvo::forms::Event<int32_t, int32_t, bool&> ConvertFrame;

    orvo::forms::Ctl<orvo::forms::OleControl> VImage1{this, u"VImage1"};
};

}  // namespace orvoview
