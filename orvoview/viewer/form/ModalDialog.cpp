#include "orvoview/viewer/form/ModalDialog.h"

#include "orvoview/core/mdlMain.h"
#include "platform/forms/core/Err.h"

namespace orvoview::viewer {

using namespace orvo::forms;

void ShowModalCentered(Form& dialog, Form* owner) {
    // Centring is a nicety: a failure there must not keep the dialog from showing.
    Trap([&] { CenterForm(dialog, owner, true); });
    dialog.Show(vbModal, owner);
    if (dialog.Loaded()) dialog.Unload();
}

}  // namespace orvoview::viewer
