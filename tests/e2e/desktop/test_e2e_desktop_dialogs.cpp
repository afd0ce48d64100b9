// The dialogs and message boxes on a real X desktop (Xvfb with openbox, real
// X keys and clicks): each one, closed with Esc, Enter or a click on its
// button, gives back the window it came from, active and in front, whoever
// owns it: the viewer (in front of the exam window, so that nobody takes it
// for closed), a dialog a box came over, full screen, the main window. Esc
// answers Cancel and Enter OK. The viewer's window carries the program's
// title, no frame and no task bar entry.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMessageBox>

#include <optional>
#include <string>
#include <vector>

#include "desktop_support.h"
#include "orvoview/controls/frmMsg.h"
#include "orvoview/controls/VAlbum.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/records/ProgramWindows.h"
#include "orvoview/viewer/form/ViewerMenus.h"
#include "orvoview/viewer/form/clsMeasures.h"
#include "orvoview/viewer/form/frmCalibration.h"
#include "orvoview/viewer/form/frmCalibrationSelect.h"
#include "orvoview/viewer/form/frmMeasureSetup.h"
#include "orvoview/viewer/form/frmResample.h"
#include "orvoview/viewer/form/frmUnsharpMask.h"
#include "orvoview/viewer/form/frmWand.h"
#include "platform/forms/SSRibbon.h"
#include "platform/forms/core/App.h"
#include "platform/win32/windows.h"

namespace e2e {
namespace {

using orvo::forms::SSRibbon;
using orvo::forms::String;
using orvoview::viewer::frmViewer;

// The loaded form of that name that shows now.
Form* ShownForm(const String& name) {
    for (Form* form : orvo::forms::Forms())
        if (form->Name() == name && form->Visible()) return form;
    return nullptr;
}

// One way a dialog opens from the viewer and is answered.
struct DialogCase {
    std::string what;
    String form;
    std::function<void()> open;  // returns once the dialog closed, or at once where a real click opens it
    std::string key;             // "Escape" or "Return"; empty: a click on the button below
    String button = {};
    int index = -1;
    std::function<bool()> first = {};  // a step before the dialog shows: a popup menu's item clicked
};

// Opens the dialog, answers it once it is the active window above the window
// `back` it came from, and waits until `back` is active again and, where
// `below` is given, in front of that window.
void AnswerAndComeBack(XDesktop& x, const DialogCase& c, unsigned long back, unsigned long below) {
    unsigned long dialogId = 0;
    std::vector<std::function<bool()>> steps;
    if (c.first) steps.push_back(c.first);
    steps.push_back([&] {
        Form* d = ShownForm(c.form);
        if (!d) return false;
        dialogId = XId(*d);
        return x.ActiveWindow() == dialogId;
    });
    steps.push_back([&] {
        Form* d = ShownForm(c.form);
        if (!d) return true;
        EXPECT_TRUE(x.Above(dialogId, back)) << "the dialog is in front of the window it came from";
        if (!c.key.empty()) x.Key(c.key);
        else ClickMiddle(d->GetControl(c.button, c.index).Widget());
        return true;
    });
    Script script(std::move(steps));
    c.open();
    EXPECT_TRUE(Until([&] { return script.Done(); })) << "stopped at step " << script.Step();
    EXPECT_TRUE(Until([&] { return !ShownForm(c.form); })) << "the dialog closes";
    EXPECT_TRUE(Until([&] { return x.ActiveWindow() == back; }))
        << "the window it came from is active again, not " << x.Title(x.ActiveWindow());
    if (below) {
        EXPECT_TRUE(Until([&] { return x.Above(back, below); })) << "that window is in front again";
    }
}

// The dialogs' answers are theirs alone: a box or dialog left open is a
// failure, and closed so that the test ends.
ModalWatchdog WatchDialogs(const std::vector<DialogCase>& cases) {
    return ModalWatchdog([&cases](Form& form) {
        return std::any_of(cases.begin(), cases.end(), [&](const DialogCase& c) { return c.form == form.Name(); });
    });
}

class DesktopDialogs : public DesktopWalk {
protected:
    // The program as it starts (its title, its own message boxes), the main
    // window active and the CT exam open in it; null where that failed.
    orvoview::frmExam* StartWithTheExam() {
        orvo::forms::App().Title = u"Orvo Viewer";  // as the program names itself at its start
        program.emplace(*f);
        orvoview::InstallMessageBox();
        mainId = XId(program->w.Main());
        if (!Until([&] { return Desktop().ActiveWindow() == mainId; })) return nullptr;
        orvoview::frmExam& exam = program->Open(f->cd / "exam1.orv");
        return Until([&] { return exam.Loaded() && exam.Visible(); }) ? &exam : nullptr;
    }
    std::optional<walk::Program> program;
    unsigned long mainId = 0;
};

TEST_F(DesktopDialogs, EveryViewerDialogGivesTheViewerBackAndAnswersEscAndEnter) {
    using namespace orvoview;
    XDesktop& x = Desktop();
    frmExam* opened = StartWithTheExam();
    ASSERT_NE(opened, nullptr) << "the main window active, the exam open";
    frmExam& exam = *opened;
    Form& main = program->w.Main();

    ClickMiddle(exam.pbMainTool2(5).Widget());  // View
    ASSERT_TRUE(Until([&] { return !program->viewers->OpenWindows().empty(); }));
    frmViewer& v = *program->viewers->OpenWindows().back();
    const unsigned long viewerId = XId(v);
    ASSERT_TRUE(Until([&] { return x.ActiveWindow() == viewerId; })) << "the viewer is the active window";
    Settle(10);

    // What window lists show of the viewer: the program's name; no frame, no task bar entry.
    EXPECT_EQ(x.Title(viewerId), "Orvo Viewer");
    EXPECT_TRUE(Has(x.Atoms(viewerId, "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR"));
    const auto hints = x.Atoms(viewerId, "_MOTIF_WM_HINTS");
    ASSERT_GE(hints.size(), 3u);
    EXPECT_TRUE((std::stoul(hints[0], nullptr, 0) & 2) && std::stoul(hints[2], nullptr, 0) == 0)
        << "the viewer asks for no frame";

    clsImage& record = v.Commands().Images().Record(1);
    std::string result;
    const auto ribbon = [&](int index) { return v.Get<SSRibbon>(u"pbMain", index).Widget(); };
    const std::vector<DialogCase> cases = {
        {"calibration, Esc", u"frmCalibration",
         [&] {
             result = std::to_string(viewer::frmCalibration::ShowMe(100, 0.5f, 0.5f, record, viewer::Measures(), &v));
         },
         "Escape"},
        {"current calibration, Esc", u"frmSelectCalibration",
         [&] { result = std::to_string(viewer::frmSelectCalibration::ShowMe(&v, record)); }, "Escape"},
        {"resample, Cancel clicked", u"frmResample",
         [&] { result = std::to_string(viewer::frmResample::ShowMe(512, 512, &v, viewer::Measures())); }, "",
         u"cmdButton", 1},
        {"resample, Esc", u"frmResample",
         [&] { result = std::to_string(viewer::frmResample::ShowMe(512, 512, &v, viewer::Measures())); }, "Escape"},
        {"resample, Enter", u"frmResample",
         [&] { result = std::to_string(viewer::frmResample::ShowMe(512, 512, &v, viewer::Measures())); }, "Return"},
        {"unsharp mask, Esc", u"frmUnsharpMask",
         [&] { result = std::to_string(viewer::frmUnsharpMask::ShowMe(&v, 0, viewer::Measures(), [](int32_t) {})); },
         "Escape"},
        {"view setup, Esc", u"frmSetSize", [&] { v.Menus()->mnuXY_Click(0, u""); }, "Escape"},
        {"measurement setup, Cancel clicked", u"frmSelectForMeasure",
         [&] { viewer::frmSelectForMeasure::ShowMe(viewer::Measures(), &v); }, "", u"VButton1", 0},
        {"wand, Enter", u"frmWandPrecision",
         [&] { result = std::to_string(viewer::frmWandPrecision::ShowMe(viewer::Measures(), &v)); }, "Return"},
        // Opened as the user does: a right click on the tool's button.
        {"probe, Esc", u"frmProbe", [&] { ClickMiddle(ribbon(25), 3); }, "Escape"},
        {"region of interest, Cancel clicked", u"frmRoi", [&] { ClickMiddle(ribbon(45), 3); }, "", u"SSCommand1", 1},
        {"message box, Esc", u"frmMsg", [&] { ShowMessageBox(u"A message", u"Orvo Viewer"); }, "Escape"},
        {"error box, Close clicked", u"frmMsg", [&] { ShowError(u"An error"); }, "", u"CMD"},
    };
    ModalWatchdog watchdog = WatchDialogs(cases);
    const std::vector<std::string> expected = {"0", "0", "0", "0", "1", "-1", "", "", "1", "", "", "", ""};
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        result.clear();
        AnswerAndComeBack(x, cases[i], viewerId, mainId);
        EXPECT_EQ(result, expected[i]) << "the dialog's answer";
    }
    {
        // A calibration line without length: Enter in the calibration dialog
        // brings a message box over it; Esc there gives the dialog back, Esc
        // in the dialog the viewer.
        SCOPED_TRACE("message box over the calibration dialog");
        unsigned long calibrationId = 0, boxId = 0;
        Script script({[&] {
                           Form* d = ShownForm(u"frmCalibration");
                           if (!d || x.ActiveWindow() != (calibrationId = XId(*d))) return false;
                           x.Key("Return");
                           return true;
                       },
                       [&] {
                           Form* box = ShownForm(u"frmMsg");
                           if (!box || x.ActiveWindow() != (boxId = XId(*box))) return false;
                           EXPECT_TRUE(x.Above(boxId, calibrationId));
                           for (int i = 0; i < 20; ++i)
                               QApplication::processEvents(QEventLoop::AllEvents, 10);  // painted
                           Screen("message-box-over-calibration");
                           x.Key("Escape");
                           return true;
                       },
                       [&] {
                           if (ShownForm(u"frmMsg") || x.ActiveWindow() != calibrationId) return false;
                           EXPECT_TRUE(x.Above(calibrationId, viewerId));
                           x.Key("Escape");
                           return true;
                       }});
        const bool calibrated = viewer::frmCalibration::ShowMe(100, 0, 0, record, viewer::Measures(), &v);
        EXPECT_TRUE(Until([&] { return script.Done(); })) << "stopped at step " << script.Step();
        EXPECT_FALSE(calibrated);
        EXPECT_TRUE(Until([&] { return x.ActiveWindow() == viewerId; }))
            << "the viewer is active again, not " << x.Title(x.ActiveWindow());
    }
    {
        // The library's warning box (the system's message box, owned by the
        // active window) gives the viewer back too.
        SCOPED_TRACE("the library's warning box, Esc");
        const auto shownBox = []() -> QMessageBox* {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
            return nullptr;
        };
        Script script({[&] {
            QMessageBox* box = shownBox();
            if (!box || x.ActiveWindow() != XId(box)) return false;
            EXPECT_TRUE(x.Above(XId(box), viewerId));
            x.Key("Escape");
            return true;
        }});
        const int answer = MessageBoxW(GetActiveWindow(), u"A warning", u"Image DLL", MB_ICONWARNING);
        EXPECT_TRUE(Until([&] { return script.Done(); })) << "stopped at step " << script.Step();
        EXPECT_EQ(answer, IDOK);
        EXPECT_TRUE(Until([&] { return x.ActiveWindow() == viewerId; }))
            << "the viewer is active again, not " << x.Title(x.ActiveWindow());
        EXPECT_TRUE(Until([&] { return x.Above(viewerId, mainId); })) << "the viewer is in front of the exam window";
        EXPECT_TRUE(v.Window()->isEnabled() && main.Window()->isEnabled()) << "the windows take input again";
    }
    EXPECT_EQ(program->viewers->OpenWindows().size(), 1u);
    v.Unload();
    exam.Unload();
    Settle();
}

TEST_F(DesktopDialogs, FullScreenTheExamWindowAndTheMainWindowAreActiveAgainAfterTheirDialogs) {
    using namespace orvoview;
    XDesktop& x = Desktop();
    frmExam* opened = StartWithTheExam();
    ASSERT_NE(opened, nullptr) << "the main window active, the exam open";
    frmExam& exam = *opened;
    Settle(5);

    // The exam window lives in the main window: its Help button's box (no
    // help file ships) and the main window's About box give the main window back.
    int help = -1;
    for (int i = 0; i < 200 && help < 0; ++i)
        if (exam.pbMainTool.Exists(i) && exam.pbMainTool(i).PictureFrame() == 4) help = i;
    ASSERT_GE(help, 0) << "the exam window has a Help button";
    const std::vector<DialogCase> windowCases = {
        {"the exam window's help box, Esc", u"frmMsg", [&] { ClickMiddle(exam.pbMainTool(help).Widget()); }, "Escape"},
        {"the main window's About box, Enter", u"frmAbout", [] { HelpMenu(3, 1000); }, "Return"},
    };
    {
        ModalWatchdog watchdog = WatchDialogs(windowCases);
        for (const DialogCase& c : windowCases) {
            SCOPED_TRACE(c.what);
            AnswerAndComeBack(x, c, mainId, 0);
        }
    }

    // Full screen, from a double click on a thumbnail: the image menu's
    // Properties and a message box give it back, in front of the main window.
    orvo::forms::OleControl* thumb = exam.VAlbum1->vImg(2);
    ASSERT_NE(thumb, nullptr);
    ClickMiddle(thumb->Widget(), 1, 2);
    viewer::frmFullScreen* full = nullptr;
    ASSERT_TRUE(Until([&] { return (full = walk::OpenFullScreen()) != nullptr && full->Visible(); }));
    const unsigned long fullId = XId(*full);
    ASSERT_TRUE(Until([&] { return x.ActiveWindow() == fullId; })) << "full screen is the active window";
    Settle(5);
    const auto properties = [] {
        return ClickMenuItem([](QAction* a) { return a->text().contains(QLatin1String("Properties")); });
    };
    const std::vector<DialogCase> fullCases = {
        {"full screen's image properties, Esc",
         u"frmImageInfo",
         [&] { ClickMiddle(full->VImage1->Widget(), 3); },
         "Escape",
         {},
         -1,
         properties},
        {"full screen's image properties, Close clicked", u"frmImageInfo",
         [&] { ClickMiddle(full->VImage1->Widget(), 3); }, "", u"CMD", -1, properties},
        {"message box over full screen, Esc", u"frmMsg", [] { ShowMessageBox(u"A message", u"Orvo Viewer"); },
         "Escape"},
        {"error box over full screen, Close clicked", u"frmMsg", [] { ShowError(u"An error"); }, "", u"CMD"},
    };
    {
        ModalWatchdog watchdog = WatchDialogs(fullCases);
        for (const DialogCase& c : fullCases) {
            SCOPED_TRACE(c.what);
            AnswerAndComeBack(x, c, fullId, mainId);
        }
    }
    Screen("full-screen-after-its-dialogs");
    x.Key("Escape");
    EXPECT_TRUE(Until([&] { return walk::OpenFullScreen() == nullptr; })) << "Esc closes full screen";
    exam.Unload();
    Settle();
}

}  // namespace
}  // namespace e2e
