// The floating localizer window on the real imaging control (offscreen):
// opened once, mirroring the lines, closed by Esc, placement per monitor,
// a double click handed to the viewer, no label prefixes looked up.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/core/mdlSettings.h"
#include "orvoview/viewer/engine/viewer_support.h"
#include "orvoview/viewer/form/scout_support.h"
#include "orvoview/viewer/form/frmScout.h"
#include "platform/com/objbase.h"
#include "platform/forms/core/Conversion.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/winreg.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace orvoview;
using namespace orvoview::viewer;
using namespace scout_test;

// SetUp turns this into a std::string one character at a time, which works only while the path
// stays plain ASCII.
const String kLocalizerFile =
    u"/usr/lib/python3/dist-packages/pydicom/data/test_files/dicomdirtests/98892001/CT2N/6293";

// Builds a scout over two images, of which image 2 has a line on localizer 1, and an owner whose
// callback switches the line display as a viewer would. Each test opens the window itself.
class ScoutWindow : public testing::Test {
protected:
    void SetUp() override {
        com.emplace(temp.Path());
        bool kivra = false;
#ifdef KIVRA_LIBRARY
        kivra = RegisterComServer(KIVRA_LIBRARY);
#endif
        // A skip here leaves SetUp before scout exists. The test body is then not run, but
        // TearDown still is, hence its null check.
        if (!kivra) GTEST_SKIP() << "libkivra.so is not built in this build folder";
        if (!fs::exists(fs::path(std::string(kLocalizerFile.begin(), kLocalizerFile.end()))))
            GTEST_SKIP() << "pydicom's test files are not installed";

        // Image 2 shows on localizer 1 (a real file).
        for (int32_t id : {1, 2}) {
            clsImage img;
            img.SetID(id);
            img.FileName = id == 1 ? kLocalizerFile : u"/nowhere.dcm";
            list.Add(img);
        }
        // The factory lambda shares ownership of the calculator. The calc member is a plain
        // pointer that owns nothing and is used only to script the answers.
        auto made = std::make_shared<RecordingCalc>();
        calc = made.get();
        scout = std::make_unique<clsScout>(*cache, [made] { return made; });
        calc->localizers = {1};
        calc->counts[1] = 1;
        calc->imageLocs[2] = {{1}, {0}};
        calc->Line(1, 0, 2, {2, 3, 12, 3});
        calc->series[2] = 1;
        calc->members[1] = {2};
        scout->SetView(&own);
        scout->Fill(list, false);
        // Toggling the real scout as well as counting lets a test see that the callback ran and
        // also what it changed.
        owner.ShowScoutLine = [this] {
            ++flips;
            scout->SetDisplayAllLines(!scout->DisplayAllLines());
        };
    }
    // The window is closed while the scout, its view and the owner are still alive, since members
    // are destroyed only after TearDown.
    void TearDown() override {
        if (scout) CloseScoutWindow(*scout);
    }
    // Searches the global form list, so it also shows whether the window is registered there; null
    // means that none is open.
    frmScout* Open() {
        for (orvo::forms::Form* f : orvo::forms::Forms())
            if (auto* w = dynamic_cast<frmScout*>(f)) return w;
        return nullptr;
    }
    int Count() {
        int n = 0;
        for (orvo::forms::Form* f : orvo::forms::Forms()) n += dynamic_cast<frmScout*>(f) != nullptr;
        return n;
    }

    // Declared before com, so the directory outlives the COM scope that was given its path.
    orvo_test::TempDir temp{"scout-window"};
    std::optional<ComScope> com;
    viewer_test::MemorySettings settings;
    // Declared before scout, which is constructed with a reference to it and so must be destroyed
    // first.
    std::unique_ptr<clsView> cache = std::make_unique<clsView>();
    clsImages list;
    RecordingCalc* calc = nullptr;
    std::unique_ptr<clsScout> scout;
    RecordingView own;
    frmScout::Owner owner;
    int flips = 0;
};

TEST_F(ScoutWindow, OpensOnceMirrorsTheLinesAndEscClosesIt) {
    OpenScoutWindow(owner, *scout, 0);
    // The second call must find the open window; a second form would make Count return 2.
    OpenScoutWindow(owner, *scout, 0);
    ASSERT_EQ(Count(), 1);
    frmScout* w = Open();
    EXPECT_EQ(w->Caption(), u"Scout");
    EXPECT_FALSE(w->ShowInTaskbar());
    EXPECT_TRUE(scout->SecondView);

    int32_t count = 0;
    // Image 2 is asked for, but the picture to appear is image 1, its localizer, as the Tag check
    // below confirms.
    ASSERT_TRUE(scout->ShowLocalizer(2, 0, count));
    orvo::forms::OleControl& control = *w->Localizer;
    EXPECT_EQ(control.Tag(), kLocalizerFile);
    EXPECT_NE(orvo::com::Variant(control.Get(u"IsImage")).boolVal, VARIANT_FALSE);
    // A series of one: its degenerate outline and its line, on both controls.
    EXPECT_EQ(orvo::com::Variant(control.Get(u"ObjectCount")).lVal, 2);
    EXPECT_EQ(own.Objects().size(), 2u);

    // The control fills the window at any size.
    w->Move(w->Left(), w->Top(), 9000, 7000);
    EXPECT_EQ(control.Width(), w->ScaleWidth());
    EXPECT_EQ(control.Height(), w->ScaleHeight());

    // Esc: closed; the viewer's own control keeps its lines and gets the next ones alone.
    w->PreviewKeyDown(27, 0);
    // The form has left the list, so neither w nor control is used from here on.
    EXPECT_EQ(Count(), 0);
    EXPECT_FALSE(scout->SecondView);
    // Empties the recording so that the two objects counted below can come only from the next
    // ShowLocalizer call.
    own.ops.clear();
    ASSERT_TRUE(scout->ShowLocalizer(2, 0, count));
    EXPECT_EQ(own.Objects().size(), 2u);
}

TEST_F(ScoutWindow, EscPressedOnTheImageClosesTheWindow) {
    OpenScoutWindow(owner, *scout, 0);
    frmScout* w = Open();
    ASSERT_NE(w, nullptr);
    // The key goes to the widget of the imaging control, not to the form, so this covers the path
    // from the focused image up to the window, which a direct PreviewKeyDown call skips.
    QWidget* target = orvo::ClientWidgetOf(w->Localizer->ControlWindow());
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    // Lets anything the key press queued run before the forms are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(Count(), 0);
    EXPECT_FALSE(scout->SecondView);
}

TEST_F(ScoutWindow, ADoubleClickFlipsTheLinesThroughTheViewer) {
    OpenScoutWindow(owner, *scout, 0);
    frmScout* w = Open();
    ASSERT_NE(w, nullptr);
    const bool before = scout->DisplayAllLines();
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // The event must travel from the control through the form to owner.ShowScoutLine, which raises
    // flips and switches the scout.
    w->Localizer->ObjectEvent(3, none);  // DblClick
    EXPECT_EQ(flips, 1);
    EXPECT_NE(scout->DisplayAllLines(), before);
}

TEST_F(ScoutWindow, PlacementIsKeptPerMonitorAndNoLabelTextIsLookedUp) {
    OpenScoutWindow(owner, *scout, 1);
    frmScout* w = Open();
    ASSERT_NE(w, nullptr);
    w->Move(1500, 1200, 6000, 4500);
    // The size is read back from the form instead of assuming 6000 by 4500, so the comparison
    // after reopening holds even if the form adjusts what Move asked for.
    const float width = w->Width(), height = w->Height();
    w->Unload();
    // The default "none" tells a missing value apart from a stored 0.
    auto stored = [](const String& section) { return GetSettingCU(section, u"Left", String(u"none")); };
    EXPECT_EQ(SettingToDouble(stored(u"Forms\\Scout1")), 1500);
    // Monitor 1 writes only to its own section, so the one for monitor 0 still gives the default.
    EXPECT_EQ(stored(u"Forms\\Scout0"), SettingValue(String(u"none")));

    OpenScoutWindow(owner, *scout, 1);
    w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Left(), 1500);
    EXPECT_EQ(w->Top(), 1200);
    EXPECT_EQ(w->Width(), width);
    EXPECT_EQ(w->Height(), height);
    w->Unload();

    // Nothing was written to the log on the way (no failed text lookups).
    std::ifstream log(LogFilePath());
    // A log file that was never created also reads as an empty string, so it passes as well.
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "");
}

struct OwnerForm : orvo::forms::Form {
    OwnerForm() : Form(orvo::forms::FormDesign{u"frmOwner", 3000, 2000, {}, {}}) {}
};

TEST_F(ScoutWindow, TheWindowGoesWithItsViewer) {
    auto viewer = orvo::forms::New<OwnerForm>();
    viewer->Show();
    // This link is what lets the scout window close together with the viewer; the other tests
    // leave it unset.
    owner.form = viewer.get();
    OpenScoutWindow(owner, *scout, 0);
    ASSERT_EQ(Count(), 1);
    viewer->Unload();
    EXPECT_EQ(Count(), 0);
    EXPECT_FALSE(scout->SecondView);
}

TEST_F(ScoutWindow, NoWindowWithoutACalculator) {
    // The factory returns a null calculator, and the window must then not open at all instead of
    // opening empty.
    clsScout none(*cache, [] { return std::shared_ptr<IScoutCalc>(); });
    OpenScoutWindow(owner, none, 0);
    EXPECT_EQ(Count(), 0);
    EXPECT_FALSE(none.SecondView);
}

}  // namespace
