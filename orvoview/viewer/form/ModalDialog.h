// How the viewer's small dialogs are shown: the caller makes, loads and fills
// one, then it runs modally centred on its owner and is unloaded once it
// closed, whichever way it closed.
#pragma once

#include "platform/forms/Form.h"

namespace orvoview::viewer {

// Returns when the dialog has closed; it is then unloaded, its results kept.
void ShowModalCentered(orvo::forms::Form& dialog, orvo::forms::Form* owner);

}  // namespace orvoview::viewer
