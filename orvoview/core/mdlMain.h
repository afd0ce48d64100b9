// Glue between the core services and the runtime's forms: a form as the
// placement routines see it, the main window they default to, and the small
// routines that act on forms (busy pointer, focus, other instances, menus).
#pragma once

#include <functional>

#include "orvoview/core/FormGeometry.h"
#include "platform/forms/Form.h"

namespace orvoview {

// A runtime form seen through FormGeometry (twips, its window handle).
class FormAdapter final : public FormGeometry {
public:
    explicit FormAdapter(orvo::forms::Form& form) : form_(form) {}
    String Name() const override { return form_.Name(); }
    HWND hWnd() const override { return form_.hWnd(); }
    int WindowState() const override { return form_.WindowState(); }
    void SetWindowState(int state) override { form_.WindowState(state); }
    double Left() const override { return form_.Left(); }
    double Top() const override { return form_.Top(); }
    double Width() const override { return form_.Width(); }
    double Height() const override { return form_.Height(); }
    void SetLeft(double v) override { form_.Left(float(v)); }
    void SetTop(double v) override { form_.Top(float(v)); }
    void SetWidth(double v) override { form_.Width(float(v)); }
    void SetHeight(double v) override { form_.Height(float(v)); }
    void Move(double left, double top, std::optional<double> width, std::optional<double> height) override;

private:
    orvo::forms::Form& form_;
};

// The main window (frmMain): the default owner and reference of the routines below.
void SetMainWindow(orvo::forms::Form* mainWindow);
orvo::forms::Form* MainWindow();
// The end of the program, which the main window's unload asks for whatever
// else is open: the program's start says how (its message loop ends); where
// nobody said (forms driven by tests) it does nothing.
void SetProgramEnd(std::function<void()> end);
void EndProgram();

// Centres a dialog on its owner's monitor (the main window's when owner is null).
void CenterForm(orvo::forms::Form& form, orvo::forms::Form* reference = nullptr, bool forceMultiMonitor = true);
// The pointer on form and its owner (the main window when null): pointer when busy, else the default.
void SetBusyPointer(orvo::forms::Form& form, bool busy, orvo::forms::Form* owner = nullptr, int pointer = 11);
// Focus to the main window's active child form; a failure is logged.
void SetActiveForm();
// Unloads every loaded form of that name (any case) but keep; a call while one runs returns at once.
void UnloadOtherInstances(const String& formName, const orvo::forms::Form* keep);
// The level/width menu back to its one item, captioned with text 5580.
void ResetLevelWidthMenu(orvo::forms::Form& form);
void CopyFont(const orvo::forms::StdFont& source, orvo::forms::StdFont& destination);

}  // namespace orvoview
