// The viewer window's magnifying glass on the real imaging control
// (offscreen) showing pydicom's CT_small: with the glass tool a press on a
// cell shows the window's MagnGlass control centred on the cursor at twice
// the cell's zoom, holding the image in full precision with the cell's
// window and the image point under the cursor at its centre; it follows the
// mouse and hides on release. The magnifier menu is built into the window's
// mnuMagGlass array; a size chosen there is the next glass's and is stored
// when the window closes.
#include <gtest/gtest.h>

#include <QAction>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "orvoview/core/clsUser.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/core/mdlSettings.h"
#include "orvoview/core/mdlStrings.h"
#include "platform/com/variant.h"
#include "orvoview/viewer/engine/OleValues.h"
#include "orvoview/viewer/engine/viewer_support.h"
#include "RealViewerTest.h"
#include "orvoview/viewer/form/CellMouse.h"
#include "orvoview/viewer/form/frmViewer.h"
#include "platform/forms/Menu.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/winuser.h"
#include "support/KivraScope.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using orvo::forms::Menu;
using orvo::forms::OleControl;
using orvoview::viewer::frmViewer;
namespace ole = orvoview::viewer::ole;

const fs::path kCt = viewer_test::kCtSmall;

double Num(OleControl& c, const char16_t* name) { return ole::Number(c.Get(name)); }

class RealViewerGlass : public viewer_test::RealViewerTest {
protected:
    void SetUp() override {
        RealViewerTest::SetUp();
        if (IsSkipped()) return;
        Open(1, 1);
    }
};

TEST_F(RealViewerGlass, APressShowsTheGlassOnTheCellAndTheReleaseHidesIt) {
    frmViewer& w = *window;
    w.PressButton(6);
    OleControl& cell = w.CellControl(1);
    OleControl& glass = w.Get<OleControl>(u"MagnGlass");
    ASSERT_EQ(ole::Long(cell.CallById(2, DISPATCH_PROPERTYGET)), 1023);
    ASSERT_TRUE(ole::Long(cell.Get(u"IsImage")));
    EXPECT_FALSE(glass.Visible());
    cell.Call(u"SetWindowWidthCenter", {orvo::com::Variant(350.0f), orvo::com::Variant(40.0f)});

    const float x = 60, y = 50;
    w.Mouse().MouseDown(1, 1, 0, x, y);
    ASSERT_TRUE(glass.Visible());
    ASSERT_TRUE(ole::Long(glass.Get(u"IsImage")));
    EXPECT_EQ(ole::Long(glass.Get(u"ImageBitCount")), 16) << "a 16-bit CT goes over in full precision";
    EXPECT_FLOAT_EQ(float(Num(glass, u"WindowWidth")), 350);
    EXPECT_FLOAT_EQ(float(Num(glass, u"WindowCenter")), 40);
    const double s = Num(cell, u"ZoomEffective"), g = Num(glass, u"Zoom");
    EXPECT_NEAR(g, 2 * s, 1e-4);
    ASSERT_GE(g, 1);
    EXPECT_FALSE(ole::Long(glass.Get(u"SmoothDisplay"))) << "enlarged pixels are drawn as blocks";
    // 256 window pixels, centred on the cursor, without scroll bars eating into it.
    EXPECT_DOUBLE_EQ(glass.Width(), 256);
    EXPECT_FALSE(ole::Long(glass.Get(u"ScrollBars")));
    RECT client{};
    GetClientRect(glass.ControlWindow(), &client);
    EXPECT_GE(client.right, 250);
    EXPECT_DOUBLE_EQ(glass.Left(), cell.Left() + x - 128);
    EXPECT_DOUBLE_EQ(glass.Top(), cell.Top() + y - 128);
    // The image point under the cursor is at the glass's centre.
    auto centred = [&](float cx, float cy) {
        const double px = cx / s + Num(cell, u"DibLeft"), py = cy / s + Num(cell, u"DibTop");
        EXPECT_NEAR(Num(glass, u"DibLeft") + 128 / g, px, 1.0);
        EXPECT_NEAR(Num(glass, u"DibTop") + 128 / g, py, 1.0);
    };
    centred(x, y);

    w.Mouse().MouseMove(1, 1, 0, x + 20, y + 10);
    EXPECT_DOUBLE_EQ(glass.Left(), cell.Left() + x + 20 - 128);
    EXPECT_DOUBLE_EQ(glass.Top(), cell.Top() + y + 10 - 128);
    centred(x + 20, y + 10);
    w.Mouse().MouseUp(1, 1, 0, x + 20, y + 10);
    EXPECT_FALSE(glass.Visible());
    EXPECT_EQ(
        orvoview::SettingToLong(orvoview::SettingsGet(orvoview::kStoreUser, u"Forms\\View", u"CTDarkerORG", -1.0)), 0);
}

TEST_F(RealViewerGlass, TheMenuIsBuiltInTheWindowAndASizeChosenThereIsStoredAtTheClose) {
    frmViewer& w = *window;
    ASSERT_NE(dynamic_cast<Menu*>(w.Find(u"mnuMagGlassMain")), nullptr);
    ASSERT_NE(w.Commands().Magnifier(), nullptr);
    w.Commands().Magnifier()->SetMenu(u"CT");  // what the right button on the glass button does first
    EXPECT_EQ(w.Indexes(u"mnuMagGlass").size(), 16u);
    EXPECT_EQ(w.Get<Menu>(u"mnuMagGlass", 990).Caption(), u"Size 1024 x 1024");
    EXPECT_TRUE(w.Get<Menu>(u"mnuMagGlass", 20).Checked());
    EXPECT_TRUE(w.Get<Menu>(u"mnuMagGlass", 256).Checked());
    EXPECT_FALSE(w.Get<Menu>(u"mnuMagGlass", 990).Checked());

    w.Get<Menu>(u"mnuMagGlass", 990).Action()->trigger();  // the user's choice
    w.Commands().Magnifier()->SetMenu(u"CT");
    EXPECT_TRUE(w.Get<Menu>(u"mnuMagGlass", 990).Checked());
    EXPECT_FALSE(w.Get<Menu>(u"mnuMagGlass", 256).Checked());
    w.PressButton(6);
    w.Mouse().MouseDown(1, 1, 0, 40, 40);
    EXPECT_DOUBLE_EQ(w.Get<OleControl>(u"MagnGlass").Width(), 1024);
    w.Mouse().MouseUp(1, 1, 0, 40, 40);

    w.Commands().CloseWindow();
    EXPECT_EQ(orvoview::SettingToLong(orvoview::SettingsGet(orvoview::kStoreUser, u"MagnifyGlass", u"Width", 0.0)),
              1024);
    EXPECT_EQ(orvoview::SettingToLong(orvoview::SettingsGet(orvoview::kStoreUser, u"MagnifyGlass", u"Height", 0.0)),
              1024);
}

// With ORVO_SCREENSHOT_DIR set (under Xvfb): the glass over the cell, centred on the cursor.
TEST_F(RealViewerGlass, Screenshot) {
    const char* dir = std::getenv("ORVO_SCREENSHOT_DIR");
    if (!dir) GTEST_SKIP() << "ORVO_SCREENSHOT_DIR names where the screenshot goes (run under Xvfb)";
    frmViewer& w = *window;
    w.PressButton(6);
    OleControl& cell = w.CellControl(1);
    const float x = float(cell.Width()) / 2, y = float(cell.Height()) / 2;
    w.Mouse().MouseDown(1, 1, 0, x, y);
    for (int i = 0; i < 20; ++i) orvo::forms::DoEvents();
    const std::string cmd = std::string("import -window root ") + dir + "/viewer-glass.png 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    w.Mouse().MouseUp(1, 1, 0, x, y);
}

}  // namespace
