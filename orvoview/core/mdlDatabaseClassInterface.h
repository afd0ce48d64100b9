// Error reporting: the log file "orvo.log" in the work folder and the
// program's error and message boxes. The error a trap caught is the one in
// the runtime's Err object (orvo::forms::Trap fills it); nothing is rethrown.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/forms/core/Err.h"

namespace orvoview {

using orvo::forms::String;

// Appends "date time<TAB>source<TAB>detail" with CR LF to the log, in the
// ANSI code page. detail: Err's "number: description" when an error is
// active, else "number: text" when number is not 0, else empty.
// At 1 MiB the log moves to "orvo.log.1" (one old file kept) and starts anew.
// Failures to write are ignored: the caller goes on.
void LogError(const String& source, long number = 0, const String& text = {});

// The log file in use (UTF-8 path): the work folder's "orvo.log", the
// current folder's when there is no work folder. SetLogFolder("") goes back.
std::string LogFilePath();
void SetLogFolder(const std::string& folder);
constexpr uint64_t kLogLimitBytes = 1 << 20;

// The line LogError writes (without CR LF), for a given date-time text.
String LogLine(const String& dateTime, const String& source, long number, const String& text);

// The message window the boxes show in: the program's message form once it
// is registered, else a plain message box.
class MessageWindow {
public:
    virtual ~MessageWindow() = default;
    // caption empty: the window's default caption. newInstance: a fresh
    // window (errors) rather than the program's single one (messages).
    virtual void ShowModal(const String& message, const String& caption, bool newInstance) = 0;
};
void SetMessageWindow(MessageWindow* window);  // nullptr: the plain message box

// "#id" references resolve through the text table once it is registered.
using TextResolver = std::function<String(const String&)>;
void SetTextResolver(TextResolver resolver);
String ResolveReference(const String& text);

// The box ShowError shows for a resolved text and Err's state.
struct ErrorBoxText {
    String message;
    String caption;
};
ErrorBoxText ComposeError(const String& resolvedText);
// Error box: the resolved text and, when Err holds an error, a line break,
// "number: description" under the caption "Error", and a log line.
void ShowError(const String& text);
void ShowMessageBox(const String& text, const String& caption);

// While one lives (scopes nest), ShowError and ShowMessageBox show one box:
// the first; later ones are only logged. One exam opening whose many files
// fail the same way shows one box, not one per file.
class OneBoxScope {
public:
    OneBoxScope();
    ~OneBoxScope();
    OneBoxScope(const OneBoxScope&) = delete;
    OneBoxScope& operator=(const OneBoxScope&) = delete;
};

// An error that escaped an event handler: the error box and a log line, as
// ShowError gives them inside a trap, with the source "Unhandled error" and
// the error's own source. Installed as the runtime's reporter by Main.
void ShowUnhandledError(const orvo::forms::RuntimeError& error);
void InstallUnhandledErrorReporter();
// Runs one step of start-up: an error that escapes an event handler inside
// it (a form's load, say) is raised again here, so that it ends start-up.
void RunStartUpStep(const std::function<void()>& step);

// The trace sink of the viewer, full-screen view and exam window: accepts and drops.
void Trace(long action, const String& text);

}  // namespace orvoview
