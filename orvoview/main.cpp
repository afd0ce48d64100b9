// OrvoView starts here: Main prepares the process-wide state in its fixed
// order (single instance, fonts, work folder, program folder, options and
// language, help file, text table, hidden resource form), opens the main
// window and the exam list and returns; the message loop runs until the main
// window closes.
// Shutdown unloads every form, deletes the temporary files in the work
// folder (the log with its lines stays; an empty work folder goes) and ends.
// The side bar's Exit, the close box and the session ending (SIGTERM, SIGHUP)
// all take that way, whatever else is open: the main window's unload ends the
// message loop. Start-up first removes what an earlier run left.
//
//   orvoview --version   prints the About box's version line and ends.
//   ORVO_CLOSE_AFTER_START=<ms> (for tests) closes the main window that many
//   milliseconds after start-up, as a user would, so start-up and shutdown
//   run whole.
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "orvoview/core/ProgramFolders.h"
#include "orvoview/core/WorkLeftovers.h"
#include "orvoview/core/clsFontMetrics.h"
#include "orvoview/core/clsUser.h"
#include "orvoview/core/frmUnvisible.h"
#include "orvoview/core/mdlClassTools.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/core/mdlMain.h"
#include "orvoview/core/mdlSettings.h"
#include "orvoview/core/mdlStrings.h"
#include "orvoview/controls/frmMsg.h"
#include "orvoview/cd/ImageRoot.h"
#include "orvoview/exam/frmExam.h"
#include "orvoview/main/frmMain.h"
#include "orvoview/main/frmPatient.h"
#include "orvoview/viewer/form/ExamViewersAdapter.h"
#include "orvoview/viewer/form/clsMeasures.h"
#include "platform/com/objbase.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/App.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/cdpath.h"
#include "platform/win32/qtapp.h"
#include "platform/win32/winreg.h"

#ifndef ORVO_VERSION_MAJOR
#define ORVO_VERSION_MAJOR 0
#endif
#ifndef ORVO_VERSION_MINOR
#define ORVO_VERSION_MINOR 0
#endif

namespace orvoview {
namespace {

using namespace orvo::forms;
namespace fs = std::filesystem;

const String kAppTitle = u"Orvo Viewer";

// The files of the work folder, so that shutdown knows which ones this run made.
std::set<fs::path> FilesIn(const std::string& folder) {
    std::set<fs::path> files;
    std::error_code ec;
    if (folder.empty()) return files;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec)) files.insert(entry.path());
    return files;
}

struct StartUp {
    std::string workFolder;
    std::set<fs::path> workFilesAtStart;
    std::shared_ptr<Form> mainWindow;
    bool endRequested = false;  // a signal or the main window's unload asked the program to end
    bool looping = false;       // start-up is through: the message loop runs
};

// The steps in their order; false when the program cannot go on.
bool Main(StartUp& s) {
    // 1. Single instance: checked by the caller before the application object exists.
    // 2. The system fonts (the forms' font), read when the metrics are first asked for.
    FontMetrics();
    // 3. The common controls need no initialisation here.
    // 4. The field separator is the constant kFieldSeparator.
    // 5. The work folder "OrvoCD/" under the temporary folder, with the log.
    s.workFolder = orvo::WorkFolder();
    int workFolderError = s.workFolder.empty() ? (errno ? errno : EACCES) : 0;
    // What earlier runs left (a killed one's index copy, unpacked exams, a
    // half-written settings file): this copy is the only one running.
    if (IsOwnWorkFolder(s.workFolder)) RemoveUnheldUnpackFolders();
    RemoveWorkLeftovers(s.workFolder, false);
    // Whether it takes files, once the leftovers are gone.
    if (!s.workFolder.empty()) workFolderError = FolderWriteError(FromUtf8(s.workFolder));
    orvo::RemoveStaleRegistryTemporaries();
    s.workFilesAtStart = FilesIn(s.workFolder);
    // A damaged settings file is read as far as it goes and saved again.
    const String repaired = RepairSettingsFiles();
    // 6. The program folder.
    SetAppFolder(AppFolderOf(App().Path()));
    // 7. The user options and the language.
    User().RunClassInitialize();
    // 8. The help file.
    App().HelpFile = ChooseHelpFile(AppFolder(), App().EXEName());
    // 9. The text table: the common layer, then the language's.
    LoadTexts(User().Language);
    // An error escaping a form's load or another handler in the steps below
    // ends start-up, as one escaping a step itself does.
    // 10. The hidden resource form: strips, lists, localised, strips scaled
    // (before any box: the boxes' buttons take their faces from the strips).
    frmUnvisible& hidden = Unvisible();
    RunStartUpStep([&] {
        hidden.Load();
        hidden.LoadResString();
        hidden.ResizeImage(false);
    });
    if (!repaired.empty()) ShowMessageBox(repaired, App().Title);
    if (s.workFolder.empty()) {
        // Without a work folder nothing can be logged, no temporary file made
        // and nothing unpacked where shutdown finds it again.
        const String why = WorkFolderMessage(GetTempDir() + u"OrvoCD/", workFolderError);
        std::fprintf(stderr, "orvoview: %s\n", ToUtf8(why).c_str());
        // (Croatian has no text 2: the box still says what went wrong)
        const String text = GetTextById(2);
        ShowMessageBox(text.empty() ? why : text + u"\r\n" + why, App().Title);
        return false;
    }
    // A full or read-only work folder: said once, here; the CD is still read
    // (its index kept in memory) and shown as far as it can be.
    if (workFolderError != 0) ShowWorkFolderProblem(WorkFolderMessage(FromUtf8(s.workFolder), workFolderError));
    // 11. The main window: it finds the CD index and opens the exam list,
    // whose exams open in the exam window.
    InstallExamWindow();
    viewer::InstallExamViewers();
    RunStartUpStep([&] { s.mainWindow = ShowMainWindow(); });
    // 12. The exam-list form.
    RunStartUpStep([] { Default<frmPatient>().Load(); });
    // 13. The viewer's strips in the viewer's colours.
    RunStartUpStep([&] { hidden.ResizeImage(true); });
    return true;
}

void Shutdown(StartUp& s) {
    // Nothing waits for an answer now: a box an unload shows (an error's) passes at once.
    QCoreApplication::exit(0);
    for (Form* form : Forms()) form->Unload();
    viewer::RemoveExamViewers();
    SetMainWindow(nullptr);
    s.mainWindow.reset();
    RemoveExamWindow();
    ReleaseDefault<frmPatient>();
    ReleaseDefault<frmMain>();
    ReleaseDefault<frmUnvisible>();
    DoEvents();
    // The temporary files this run made and left (the log and its old copy stay).
    for (const fs::path& file : FilesIn(s.workFolder)) {
        const std::string name = file.filename().string();
        if (s.workFilesAtStart.count(file) || name == "orvo.log" || name == "orvo.log.1") continue;
        std::error_code ec;
        fs::remove(file, ec);
    }
    // The unpack folders, nopic.bmp, an empty log; the folder itself when
    // nothing (no log line) is left in it.
    if (IsOwnWorkFolder(s.workFolder)) RemoveUnheldUnpackFolders();
    RemoveWorkLeftovers(s.workFolder, true);
}

// The session ending (SIGTERM, SIGHUP) or Ctrl+C closes the main window as
// its close box does, so shutdown saves every setting. The handlers are in
// place before anything else (the single-instance lock included): a signal
// in start-up ends the program cleanly once the main window is up, never by
// the default action. A handler only notes the signal and writes to a pipe;
// the event loop does the closing.
volatile sig_atomic_t gEndSignalled = 0;
int gEndSignalPipe[2] = {-1, -1};

void OnEndSignal(int) {
    gEndSignalled = 1;
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(gEndSignalPipe[1], &c, 1);
}

void CatchEndSignals() {
    if (::pipe2(gEndSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) gEndSignalPipe[0] = gEndSignalPipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = &OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(signal, &action, nullptr);
}

// The program ends: the message loop ends whatever else is open, a modal
// dialog's or a box's loop first, and no box waits for an answer from then on.
void EndLoop(StartUp& s) {
    s.endRequested = true;
    QCoreApplication::exit(0);
}

void EndOnSignals(StartUp& s) {
    if (gEndSignalPipe[0] < 0) return;
    auto* notifier = new QSocketNotifier(gEndSignalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, [&s] {
        char buffer[16];
        while (::read(gEndSignalPipe[0], buffer, sizeof buffer) > 0) {}
        EndLoop(s);
        // (in start-up it closes once start-up is through)
        if (s.looping && s.mainWindow && s.mainWindow->Loaded()) s.mainWindow->CloseRequested();
    });
}

// The About box's version line, in English.
std::string VersionLine() {
    LoadTextsCommon();
    LoadTextsEnglish();
    const String line = kAppTitle + u" " + GetTextById(6040) + u" " + CStr(long(ORVO_VERSION_MAJOR)) + u"." +
                        CStr(long(ORVO_VERSION_MINOR)) + u" (" + GetTextById(6041) + u" " + CStr(long(0)) + u")";
    return ToUtf8(line);
}

}  // namespace
}  // namespace orvoview

int main(int argc, char** argv) {
    using namespace orvoview;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", VersionLine().c_str());
            return 0;
        }
    CatchEndSignals();
    // A second copy ends at once and silently, before anything else is done.
    if (orvo::forms::App().PrevInstance()) return 0;

    orvo::UseQtEventLoop();
    // Never destroyed: forms and fonts may be in use until the process ends.
    auto* app = new QApplication(argc, argv);
    app->setQuitOnLastWindowClosed(false);
    auto& runtime = orvo::forms::App();
    runtime.Major = ORVO_VERSION_MAJOR;
    runtime.Minor = ORVO_VERSION_MINOR;
    runtime.Revision = 0;
    runtime.Title = kAppTitle;
    CoInitialize(nullptr);
    // Messages in the program's own box. A run nobody watches keeps the
    // platform's box, which never waits.
    if (!orvo::MessageBoxesAnswerThemselves()) InstallMessageBox();

    // Errors escaping an event handler: the error box and the log.
    InstallUnhandledErrorReporter();
    StartUp state;
    EndOnSignals(state);
    // The main window's unload ends the program whatever else is open.
    SetProgramEnd([&state] { EndLoop(state); });
    bool started = false;
    const bool clean = orvo::forms::Trap([&] { started = Main(state); });
    if (!clean) {
        // An error no step handled ends the program with its message.
        const auto& err = orvo::forms::Err();
        LogError(u"Main");
        std::fprintf(stderr, "orvoview: %s\n", orvo::forms::ToUtf8(err.Description).c_str());
        ShowMessageBox(orvo::forms::CStr(err.Number) + u": " + err.Description, runtime.Title);
    }
    int code = 1;
    if (clean && started) {
        if (const char* close = std::getenv("ORVO_CLOSE_AFTER_START"); close && std::atoi(close) > 0)
            QTimer::singleShot(std::atoi(close), app, [&state] {
                if (state.mainWindow && state.mainWindow->Loaded()) state.mainWindow->CloseRequested();
            });
        // Asked to end during start-up (a signal the loop has not heard yet
        // included): the main window closes at once. Without a main window
        // (closed in start-up) there is nothing to run for.
        state.endRequested = state.endRequested || gEndSignalled;
        state.looping = !state.endRequested && state.mainWindow && state.mainWindow->Loaded();
        if (state.endRequested && state.mainWindow && state.mainWindow->Loaded()) state.mainWindow->CloseRequested();
        code = state.looping ? app->exec() : 0;
        state.looping = false;
        // The main window has closed: the measurement settings a dialog changed are kept.
        orvoview::viewer::StoreMeasures();
    }
    Shutdown(state);
    CoUninitialize();
    return code;
}
