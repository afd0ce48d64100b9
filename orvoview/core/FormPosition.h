// A window's placement in the user's settings, section "Forms\" + the
// form's name from its fourth character + suffix ("Forms\Main" for frmMain):
// WindowState, Left, Top, Width, Height (twips).
#pragma once

#include "orvoview/core/FormGeometry.h"
#include "orvoview/core/mdlSettings.h"

namespace orvoview {

String FormPositionSection(const String& formName, const String& suffix);

// Restores WindowState (default defaultWindowState), Left, Top and, unless
// positionOnly, Width and Height, each defaulting to the form's current value.
void LoadFormPosition(FormGeometry& form, int defaultWindowState, const String& application = kAppName,
                      bool positionOnly = false, const String& suffix = {});
// fromPlacement: the window's normal rectangle from the window manager and
// state 0. Otherwise the rectangle only in the normal state, and the state
// unless minimised (a minimised window writes nothing).
void SaveFormPosition(const FormGeometry& form, const String& application = kAppName, bool fromPlacement = false,
                      const String& suffix = {});

}  // namespace orvoview
