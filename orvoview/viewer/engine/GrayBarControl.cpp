/*
 * Forwards the bar's window changes and double clicks to a ViewerDisplay captured by reference,
 * which must outlive the handlers.
 */
#include "orvoview/viewer/engine/GrayBarControl.h"

#include "orvoview/viewer/engine/ViewerDisplay.h"

namespace orvoview::viewer {

void GrayBarControl::Connect(ViewerDisplay& display) {
    bar_.NewWindow += [&display](float& width, float& center) { display.GrayLevel_NewWindow(width, center); };
    bar_.DblClick += [&display] { display.GrayLevel_DblClick(); };
}

}  // namespace orvoview::viewer
