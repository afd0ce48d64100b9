// OrvoView starts here: Main prepares the process-wide state in its fixed
// order (single instance, fonts, work folder, program folder, options and
// language, help file, text table, hidden resource form), opens the main
// window and the exam list and returns; the message loop runs until the main
// window closes.
// Shutdown unloads every form, deletes the temporary files this run left in
// the work folder (the log stays) and ends.
//
//   orvoview --version   prints the About box's version line and ends.
//   ORVO_CLOSE_AFTER_START=<ms> (for tests) closes the main window that many
//   milliseconds after start-up, as a user would, so start-up and shutdown
//   run whole.
#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "orvoview/core/ProgramFolders.h"
#include "orvoview/core/clsFontMetrics.h"
#include "orvoview/core/clsUser.h"
#include "orvoview/core/frmUnvisible.h"
#include "orvoview/core/mdlClassTools.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/core/mdlMain.h"
#include "orvoview/core/mdlSettings.h"
#include "orvoview/core/mdlStrings.h"
#include "orvoview/controls/frmMsg.h"
#include "orvoview/exam/frmExam.h"
#include "orvoview/exam/frmMain.h"
#include "orvoview/exam/frmPatient.h"
#include "orvoview/viewer/tools/ExamViewersAdapter.h"
#include "orvoview/viewer/tools/clsMeasures.h"
#include "platform/com/objbase.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/App.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/cdpath.h"
#include "platform/win32/qtapp.h"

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
    s.workFilesAtStart = FilesIn(s.workFolder);
    // 6. The program folder.
    SetAppFolder(AppFolderOf(App().Path()));
    // 7. The user options and the language.
    User().RunClassInitialize();
    // 8. The help file.
    App().HelpFile = ChooseHelpFile(AppFolder(), App().EXEName());
    // 9. The text table: the common layer, then the language's.
    LoadTexts(User().Language);
    if (s.workFolder.empty()) {
        // Without a work folder nothing can be logged and no temporary file made.
        const String temp = GetTempDir();
        std::fprintf(stderr, "orvoview: cannot make the work folder OrvoCD under %s\n", ToUtf8(temp).c_str());
        ShowMessageBox(GetTextById(2) + u"\r\n" + temp + u"OrvoCD", App().Title);
        return false;
    }
    // 10. The hidden resource form: strips, lists, localised, strips scaled.
    frmUnvisible& hidden = Unvisible();
    hidden.Load();
    hidden.LoadResString();
    hidden.ResizeImage(false);
    // 11. The main window: it finds the CD index and opens the exam list,
    // whose exams open in the exam window.
    InstallExamWindow();
    viewer::InstallExamViewers();
    s.mainWindow = ShowMainWindow();
    // 12. The exam-list form.
    Default<frmPatient>().Load();
    // 13. The viewer's strips in the viewer's colours.
    hidden.ResizeImage(true);
    return true;
}

void Shutdown(StartUp& s) {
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
    // A second copy ends at once and silently, before anything else is done.
    if (orvo::forms::App().PrevInstance()) return 0;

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

    StartUp state;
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
        code = app->exec();
        // The main window has closed: the measurement settings a dialog changed are kept.
        orvoview::viewer::StoreMeasures();
    }
    Shutdown(state);
    CoUninitialize();
    return code;
}
