/*
 * Asks the registered finder anew on each request and keeps no window pointer, so a window made or
 * closed later is seen at the next call. The help calls do nothing while no frame is found.
 */
#include "orvoview/records/ProgramWindows.h"

#include "orvoview/core/mdlMain.h"
#include "platform/forms/Form.h"

namespace orvoview {

namespace {

MainWindowFinder mainFinder = nullptr;
PatientListFinder listFinder = nullptr;

}  // namespace

void SetMainWindowFinder(MainWindowFinder finder) { mainFinder = finder; }

MainWindowFrame* ProgramMainFrame() { return mainFinder ? mainFinder() : nullptr; }

void SetPatientListFinder(PatientListFinder finder) { listFinder = finder; }

PatientListWindow* ProgramPatientList() { return listFinder ? listFinder() : nullptr; }

void FillMainWindow(orvo::forms::Form& child) {
    // MainWindow() is asked only when there is no frame; with neither, the child keeps its place
    // and size.
    if (MainWindowFrame* main = ProgramMainFrame()) child.Move(0, 0, main->InnerWidth(), main->InnerHeight());
    else if (orvo::forms::Form* other = MainWindow()) child.Move(0, 0, other->ScaleWidth(), other->ScaleHeight());
}

void HelpMenu(int16_t index, int32_t helpContext) {
    if (MainWindowFrame* main = ProgramMainFrame()) main->HelpMenu(index, helpContext);
}

void ShowHelpMenuAt(orvo::forms::Form& form, float x, float y) {
    if (MainWindowFrame* main = ProgramMainFrame()) main->PopupHelpMenu(form, x, y);
}

}  // namespace orvoview
