/*
 * Keeps the one main-window pointer and the end-of-program callback, and lets the placement,
 * pointer and focus routines work on runtime forms. CenterForm wraps forms in short-lived adapters
 * and hands them to the monitor service, while SetMainWindow gives that service a lasting one.
 * SetMainWindow has to run before CenterForm and SetBusyPointer can fall back on the main window;
 * until then they work with the forms they are given.
 */
#include "orvoview/core/mdlMain.h"

#include <utility>

#include "orvoview/core/clsMonitors.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "platform/forms/Menu.h"
#include "platform/forms/core/Strings.h"

namespace orvoview {
namespace forms = orvo::forms;

namespace {
forms::Form* gMainWindow = nullptr;
std::function<void()>& ProgramEnd() {
    static std::function<void()> end;
    return end;
}
}  // namespace

void FormAdapter::Move(double left, double top, std::optional<double> width, std::optional<double> height) {
    form_.Move(float(left), float(top), width ? float(*width) : forms::kKeep, height ? float(*height) : forms::kKeep);
}

void SetMainWindow(forms::Form* mainWindow) {
    gMainWindow = mainWindow;
    // The monitor service gets a raw pointer, so the adapter is static and lives on after this
    // call. It holds a reference to the form: pass null before the main window is destroyed.
    static std::unique_ptr<FormAdapter> adapter;
    adapter = mainWindow ? std::make_unique<FormAdapter>(*mainWindow) : nullptr;
    Monitors().SetMainForm(adapter.get());
}

forms::Form* MainWindow() { return gMainWindow; }

void SetProgramEnd(std::function<void()> end) { ProgramEnd() = std::move(end); }

void EndProgram() {
    // Calling an empty std::function would throw, hence the test.
    if (ProgramEnd()) ProgramEnd()();
}

void CenterForm(forms::Form& form, forms::Form* reference, bool forceMultiMonitor) {
    FormAdapter target(form);
    forms::Form* ref = reference ? reference : gMainWindow;
    if (!ref) return Monitors().CenterFormOnMonitor(target, nullptr, forceMultiMonitor);
    FormAdapter owner(*ref);
    Monitors().CenterFormOnMonitor(target, &owner, forceMultiMonitor);
}

void SetBusyPointer(forms::Form& form, bool busy, forms::Form* owner, int pointer) {
    const int value = busy ? pointer : 0;
    form.MousePointer(value);
    // Here other may be form itself, which then just gets the same value twice.
    if (forms::Form* other = owner ? owner : gMainWindow) other->MousePointer(value);
}

void SetActiveForm() {
    if (!forms::Trap([] {
            if (forms::Form* active = forms::ActiveForm()) active->SetFocus();
        })) {
        // Logged before the error is cleared, so nothing is left behind for later code.
        LogError(u"SetActiveForm");
        forms::Err().Clear();
    }
}

void UnloadOtherInstances(const String& formName, const forms::Form* keep) {
    static bool running = false;
    if (running) return;
    running = true;
    const String name = forms::UCase(formName);
    for (forms::Form* f : forms::Forms())
        if (f != keep && forms::UCase(f->Name()) == name) f->Unload();
    running = false;
}

void ResetLevelWidthMenu(forms::Form& form) {
    // The indexes are copied first, so unloading items can't disturb the loop; item 0 stays.
    const std::vector<int> items = form.Indexes(u"mnuLevelWidth");
    for (int index : items)
        if (index > 0) form.UnloadControl(u"mnuLevelWidth", index);
    if (auto* first = dynamic_cast<forms::Menu*>(form.Find(u"mnuLevelWidth", 0)))
        first->Caption(ResolveReference(u"#5580"));
}

void CopyFont(const forms::StdFont& source, forms::StdFont& destination) {
    destination.Bold = source.Bold;
    destination.Charset = source.Charset;
    destination.Italic = source.Italic;
    destination.Name = source.Name;
    destination.Size = source.Size;
    destination.Strikethrough = source.Strikethrough;
    destination.Underline = source.Underline;
    destination.Weight = source.Weight;
}

}  // namespace orvoview
