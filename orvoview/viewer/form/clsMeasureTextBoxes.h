// The numeric text boxes of the measurement dialogs: the whole text is
// selected when a box takes the focus, and key presses go through the
// program's numeric key filter for the box's number format.
#pragma once

#include "platform/forms/ControlRef.h"
#include "platform/forms/TextBox.h"

namespace orvoview::viewer {

void NumericTextBoxes(orvo::forms::ControlArray<orvo::forms::TextBox>& boxes, const orvo::forms::String& format);
void NumericTextBox(orvo::forms::Ctl<orvo::forms::TextBox>& box, const orvo::forms::String& format);

}  // namespace orvoview::viewer
