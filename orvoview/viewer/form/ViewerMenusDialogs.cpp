/*
 * Passes each dialog the menus ask for to its form, with the owner window and the measurement
 * settings where the form takes them, and returns the form's answer unchanged.
 */
#include "orvoview/viewer/form/ViewerMenusDialogs.h"

#include "orvoview/viewer/form/clsMeasures.h"
#include "orvoview/viewer/form/frmResample.h"
#include "orvoview/viewer/form/frmUnsharpMask.h"
#include "orvoview/viewer/form/frmViewSetup.h"

namespace orvoview::viewer {

FormMenuDialogs::FormMenuDialogs(orvo::forms::Form* owner, ViewerMenus& menus, clsMeasures* measures)
    : owner_(owner), menus_(menus), measures_(measures) {}

clsMeasures& FormMenuDialogs::Settings() { return measures_ ? *measures_ : Measures(); }

int32_t FormMenuDialogs::UnsharpMask(int32_t start) {
    // Each preview amount goes to SetSharpness with its default index 0; the callback captures
    // this object, which must outlive the dialog.
    return frmUnsharpMask::ShowMe(owner_, start, Settings(), [this](int32_t s) { menus_.SetSharpness(s); });
}

bool FormMenuDialogs::Resample(int32_t imageWidth, int32_t imageHeight) {
    return frmResample::ShowMe(imageWidth, imageHeight, owner_, Settings());
}

bool FormMenuDialogs::ViewSetup(int16_t& columns, int16_t& rows, clsView& view) {
    return frmSetSize::ShowMe(columns, rows, owner_, view);
}

}  // namespace orvoview::viewer
