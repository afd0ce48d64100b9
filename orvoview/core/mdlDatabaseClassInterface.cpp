/*
 * Writes the error log and shows the error and message boxes. The runtime's Err object links the
 * steps: ShowError composes its box from Err, LogLine takes its detail from it, and
 * ShowUnhandledError fills it before calling ShowError and clears it afterwards. A box must
 * therefore be requested while the error is still in Err. The log folder, message window, text
 * resolver, one-box gate and start-up state are shared by the whole program, so a change to them
 * affects later calls from anywhere.
 */
#include "orvoview/core/mdlDatabaseClassInterface.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

#include "platform/forms/Event.h"
#include "platform/forms/core/App.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Format.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/cdpath.h"
#include "platform/win32/winuser.h"

namespace orvoview {
namespace {

std::string gLogFolder;
// Not owned: whoever registers the window keeps it alive until another one or nullptr is set.
MessageWindow* gMessageWindow = nullptr;
TextResolver gResolver;

// Moves a full log aside so that the log can never fill the disk.
void RotateWhenFull(const std::string& path) {
    struct stat st {};
    // The size is tested before a line is appended, so a log may pass the limit by its last line.
    // The rename replaces an earlier ".1" file, and a log that does not exist yet fails stat and
    // is left alone.
    if (::stat(path.c_str(), &st) == 0 && uint64_t(st.st_size) >= kLogLimitBytes)
        std::rename(path.c_str(), (path + ".1").c_str());
}

String NowText() {
    const orvo::forms::Date now = orvo::forms::Now();
    return orvo::forms::FormatDate(now, u"Short Date") + u" " + orvo::forms::FormatDate(now, u"Long Time");
}

}  // namespace

std::string LogFilePath() {
    // Worked out on each call, so a new folder applies from the next line on.
    const std::string folder = gLogFolder.empty() ? orvo::WorkFolder() : gLogFolder;
    if (folder.empty()) return "orvo.log";
    return folder.back() == '/' ? folder + "orvo.log" : folder + "/orvo.log";
}

void SetLogFolder(const std::string& folder) { gLogFolder = folder; }

String LogLine(const String& dateTime, const String& source, long number, const String& text) {
    const auto& err = orvo::forms::Err();
    String detail;
    // An active error wins over the number and text passed in; those count only while Err.Number
    // is 0.
    if (err.Number != 0) detail = orvo::forms::CStr(err.Number) + u": " + err.Description;
    else if (number != 0) detail = orvo::forms::CStr(number) + u": " + text;
    return dateTime + u"\t" + source + u"\t" + detail;
}

void LogError(const String& source, long number, const String& text) {
    // The detail is taken first, before anything can touch Err.
    const std::string line = orvo::forms::ToAnsi(LogLine(NowText(), source, number, text)) + "\r\n";
    const std::string path = LogFilePath();
    RotateWhenFull(path);
    // Opened anew for each line, so writing follows a rotation or a folder change. O_APPEND places
    // the write at the current end of the file, and mode 0600 keeps a new log private to its user.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;  // the line is lost; the caller goes on
    // One write per line: lines of concurrent writers never interleave.
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

void SetMessageWindow(MessageWindow* window) { gMessageWindow = window; }
void SetTextResolver(TextResolver resolver) { gResolver = std::move(resolver); }

String ResolveReference(const String& text) {
    if (text.empty() || text[0] != u'#' || !gResolver) return text;
    return gResolver(text);
}

ErrorBoxText ComposeError(const String& resolvedText) {
    const auto& err = orvo::forms::Err();
    // The empty caption makes the plain message box use the application's title.
    if (err.Number == 0) return {resolvedText, {}};
    String message = resolvedText;
    if (!message.empty()) message += u"\r\n";
    message += orvo::forms::CStr(err.Number) + u": " + err.Description;
    return {message, u"Error"};
}

namespace {
void Show(const String& message, const String& caption, bool newInstance) {
    if (gMessageWindow) return gMessageWindow->ShowModal(message, caption, newInstance);
    const String title = caption.empty() ? orvo::forms::App().Title : caption;
    MessageBoxW(0, message.c_str(), title.c_str(), MB_OK);
}
}  // namespace

namespace {
// The OneBoxScope in force: whether its one box has been shown.
struct OneBoxGate {
    // Number of live scopes; shown has a meaning only while this is above 0.
    int depth = 0;
    bool shown = false;
} gOneBox;

// True when a box may show now (and, inside a scope, counts it).
bool MayShowBox() {
    if (gOneBox.depth == 0) return true;
    if (gOneBox.shown) return false;
    // Set before the box opens, so a second request arriving while the first box is still up is
    // refused too.
    gOneBox.shown = true;
    return true;
}
}  // namespace

OneBoxScope::OneBoxScope() {
    // Only the outermost scope resets the flag. A nested one shares its single box, and ending it
    // does not allow another.
    if (gOneBox.depth++ == 0) gOneBox.shown = false;
}

OneBoxScope::~OneBoxScope() { --gOneBox.depth; }

void ShowError(const String& text) {
    const String resolved = ResolveReference(text);
    const ErrorBoxText box = ComposeError(resolved);
    const bool show = MayShowBox();
    // With an active error LogError adds number and description itself, so the resolved text alone
    // is passed. Without one, a line is written only when the box is held back, so that the
    // message is not lost.
    if (orvo::forms::Err().Number != 0) LogError(resolved);
    else if (!show) LogError(box.message);
    if (show) Show(box.message, box.caption, true);
}

void ShowMessageBox(const String& text, const String& caption) {
    if (MayShowBox()) Show(text, caption, false);
    else LogError(text);
}

namespace {
bool gStartingUp = false;
std::optional<orvo::forms::RuntimeError> gStartUpError;
}  // namespace

void ShowUnhandledError(const orvo::forms::RuntimeError& error) {
    if (gStartingUp) {
        // Start-up reports it once, as it ends.
        if (!gStartUpError) gStartUpError = error;
        return;
    }
    String source = u"Unhandled error";
    if (!error.Source().empty()) source += u" " + error.Source();
    std::fprintf(stderr, "orvoview: %s: %ld: %s\n", orvo::forms::ToUtf8(source).c_str(), error.Number(),
                 orvo::forms::ToUtf8(error.Description()).c_str());
    orvo::forms::Err().Set(error);
    ShowError(source);
    orvo::forms::Err().Clear();
}

void InstallUnhandledErrorReporter() { orvo::forms::SetUnhandledErrorReporter(&ShowUnhandledError); }

// Steps must not be nested: the inner one would clear the flag and the stored error of the outer
// one.
void RunStartUpStep(const std::function<void()>& step) {
    gStartingUp = true;
    gStartUpError.reset();
    // A destructor resets the flag, so it also falls when step() throws.
    struct Done {
        ~Done() { gStartingUp = false; }
    } done;
    step();
    if (gStartUpError) {
        // Copied out first, because reset destroys the stored error.
        const orvo::forms::RuntimeError error = *gStartUpError;
        gStartUpError.reset();
        throw error;
    }
}

void Trace(long, const String&) {}

}  // namespace orvoview
