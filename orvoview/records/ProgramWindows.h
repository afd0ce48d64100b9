// The main window and the exam list as the windows they hold see them. The
// two live above the exam window and the viewer, so those reach them only
// through these interfaces; the main window's folder registers the finders
// when it makes its forms. Unregistered, each finder answers "none".
#pragma once

#include <cstdint>
#include "orvoview/records/clsPatient.h"

namespace orvo::forms {
class Form;
}

namespace orvoview {

class MainWindowFrame {
public:
    // The client area the child windows fill (twips).
    virtual float InnerWidth() = 0;
    virtual float InnerHeight() = 0;
    virtual void HelpMenu(int16_t index, int32_t helpContext) = 0;
    // Pops the help menu up over form at x, y (form's units).
    virtual void PopupHelpMenu(orvo::forms::Form& form, float x, float y) = 0;

protected:
    ~MainWindowFrame() = default;
};

class PatientListWindow {
public:
    virtual bool ListLoaded() const = 0;
    // The selected exam's patient.
    virtual clsPatient& cPatient() = 0;
    virtual const String& pIniFile() const = 0;
    virtual const String& mPath() const = 0;

protected:
    ~PatientListWindow() = default;
};

using MainWindowFinder = MainWindowFrame* (*)();
using PatientListFinder = PatientListWindow* (*)();

// The program's main window when it is the frame, else null.
void SetMainWindowFinder(MainWindowFinder finder);
MainWindowFrame* ProgramMainFrame();
// The program's exam list (its default instance), null when none is made.
void SetPatientListFinder(PatientListFinder finder);
PatientListWindow* ProgramPatientList();

// Moves child to fill the main window's client area: the frame's inside less
// its side bar, or another main window's whole inside.
void FillMainWindow(orvo::forms::Form& child);

// The main window's help menu, for the exam list and the exam window.
void HelpMenu(int16_t index, int32_t helpContext);
// Pops the main window's help menu up over form at x, y (form's units).
void ShowHelpMenuAt(orvo::forms::Form& form, float x, float y);

}  // namespace orvoview
