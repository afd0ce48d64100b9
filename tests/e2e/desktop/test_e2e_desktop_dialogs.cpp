// The viewer's dialogs on a real X desktop (Xvfb with openbox, real X keys
// and clicks): each one, closed with Esc, Enter or a click on its Cancel
// button, gives the viewer back in front of the exam window and active, so
// that nobody takes the viewer for closed; Esc answers Cancel and Enter OK.
// The viewer's window carries the program's title, no frame and no task bar
// entry.
#include <gtest/gtest.h>

#include <QApplication>

#include <string>
#include <vector>

#include "desktop_support.h"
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
};

class DesktopDialogs : public DesktopWalk {};

TEST_F(DesktopDialogs, EveryViewerDialogGivesTheViewerBackAndAnswersEscAndEnter) {
    using namespace orvoview;
    XDesktop& x = Desktop();
    orvo::forms::App().Title = u"Orvo Viewer";  // as the program names itself at its start
    walk::Program program(*f);
    Form& main = program.w.Main();
    const unsigned long mainId = XId(main);
    ASSERT_TRUE(Until([&] { return x.ActiveWindow() == mainId; }));
    frmExam& exam = program.Open(f->cd / "exam1.orv");
    ASSERT_TRUE(Until([&] { return exam.Loaded() && exam.Visible(); }));

    ClickMiddle(exam.pbMainTool2(5).Widget());  // View
    ASSERT_TRUE(Until([&] { return !program.viewers->OpenWindows().empty(); }));
    frmViewer& v = *program.viewers->OpenWindows().back();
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
    };
    const std::vector<std::string> expected = {"0", "0", "0", "0", "1", "-1", "", "", "1", "", ""};
    for (size_t i = 0; i < cases.size(); ++i) {
        const DialogCase& c = cases[i];
        SCOPED_TRACE(c.what);
        result.clear();
        unsigned long dialogId = 0;
        Script script({[&] {
                           Form* d = ShownForm(c.form);
                           if (!d) return false;
                           dialogId = XId(*d);
                           return x.ActiveWindow() == dialogId;
                       },
                       [&] {
                           Form* d = ShownForm(c.form);
                           if (!d) return true;
                           EXPECT_TRUE(x.Above(dialogId, viewerId));
                           if (!c.key.empty()) x.Key(c.key);
                           else ClickMiddle(d->GetControl(c.button, c.index).Widget());
                           return true;
                       }});
        c.open();
        EXPECT_TRUE(Until([&] { return script.Done(); })) << "stopped at step " << script.Step();
        EXPECT_TRUE(Until([&] { return !ShownForm(c.form); })) << "the dialog closes";
        EXPECT_TRUE(Until([&] { return x.ActiveWindow() == viewerId; }))
            << "the viewer is active again, not " << x.Title(x.ActiveWindow());
        EXPECT_TRUE(Until([&] { return x.Above(viewerId, mainId); })) << "the viewer is in front of the exam window";
        EXPECT_EQ(result, expected[i]) << "the dialog's answer";
    }
    EXPECT_EQ(program.viewers->OpenWindows().size(), 1u);
    v.Unload();
    exam.Unload();
    Settle();
}

}  // namespace
}  // namespace e2e
