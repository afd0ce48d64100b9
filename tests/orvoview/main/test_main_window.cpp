// The main window and the exam list as forms (offscreen): the folder found
// first, the drive menu, the folder-check messages, the list's rows and
// navigation, the exam window request, placement and what unload removes.
#include <dlfcn.h>

#include <cstdlib>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "orvoview/cd/ImageRoot.h"
#include "orvoview/controls/ControlTexts.h"
#include "orvoview/controls/OutlookLayout.h"
#include "orvoview/core/FormPosition.h"
#include "orvoview/core/clsUser.h"
#include "orvoview/core/mdlMain.h"
#include "orvoview/core/mdlSettings.h"
#include "orvoview/core/mdlStrings.h"
#include "orvoview/exam/ExamWindowRequest.h"
#include "orvoview/main/frmMain.h"
#include "orvoview/main/frmPatient.h"
#include "platform/com/objbase.h"
#include "platform/forms/core/App.h"
#include "platform/forms/Screen.h"
#include "support/EnvScope.h"
#include "tests/orvoview/cd/cd_support.h"

namespace orvoview::test {
namespace {

using namespace orvo::forms;

class FakeDrives : public MountTable {
public:
    std::optional<std::vector<MountEntry>> Mounts() override { return mounts; }
    bool IsReady(const String& folder) override { return ready.count(U8(folder)) > 0; }
    std::optional<std::vector<MountEntry>> mounts = std::vector<MountEntry>{{u"/", u"ext4"}};
    std::set<std::string> ready;
};

class Messages : public MessageWindow {
public:
    void ShowModal(const String& message, const String&, bool) override { shown.push_back(U8(message)); }
    std::vector<std::string> shown;
};

class MainWindowTest : public CdTest {
protected:
    void SetUp() override {
        CdTest::SetUp();
        cdVariable_.emplace("ORVO_CD_DIR");
        LoadTexts(kLanguageEnglish);
        SetTextResolver(&ResolveText);
        SetMessageWindow(&messages);
        // The list checks CRCs through Kivra's VCrc, as the program does.
        CoInitialize(nullptr);
#ifdef KIVRA_LIBRARY
        if (void* lib = dlopen(KIVRA_LIBRARY, RTLD_NOW | RTLD_LOCAL))
            if (auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer"))) kivra_ = reg() == S_OK;
#endif
        if (!kivra_) GTEST_SKIP() << "Kivra is not built";
    }
    void TearDown() override {
        closeMain();
        SetMessageWindow(nullptr);
        CoUninitialize();
        cdVariable_.reset();
        CdTest::TearDown();
    }
    frmMain& openMain(const std::string& cdDir) {
        ::setenv("ORVO_CD_DIR", cdDir.c_str(), 1);
        main_ = New<frmMain>();
        main_->SetMountTable(&drives);
        SetMainWindow(main_.get());
        main_->Show();
        return *main_;
    }
    void closeMain() {
        if (main_ && main_->Loaded()) main_->Unload();
        SetMainWindow(nullptr);
        main_.reset();
        ReleaseDefault<frmPatient>();
    }
    static frmPatient& list() { return Default<frmPatient>(); }
    static long row() { return list().Grid1->Row(); }

    FakeDrives drives;
    Messages messages;
    std::shared_ptr<frmMain> main_;

private:
    bool kivra_ = false;
    std::optional<orvo_test::EnvScope> cdVariable_;  // openMain sets it
};

TEST_F(MainWindowTest, OpensTheListOfTheFolderSearchedFirst) {
    const std::string cd = dir / "cd";
    std::filesystem::create_directories(cd);
    WriteCd(cd, {"A1", "B2", "C3"});
    frmMain& main = openMain(cd);
    EXPECT_EQ(U8(main.CurrentFolder()), cd + "/");
    EXPECT_EQ(U8(main.mnuConnect(0).Caption()), cd + "/");
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0];

    frmPatient& p = list();
    ASSERT_TRUE(p.Loaded());
    FlexGrid& g = *p.Grid1;
    ASSERT_EQ(g.Rows(), 4);
    EXPECT_EQ(g.Cols(), 15);
    EXPECT_EQ(U8(g.TextMatrix(0, 0)), "Filename");
    EXPECT_EQ(U8(g.TextMatrix(0, 1)), "Code");
    EXPECT_EQ(U8(g.TextMatrix(2, 1)), "B2");
    EXPECT_EQ(U8(g.TextMatrix(2, 3)), "1960");  // a birth year alone
    EXPECT_EQ(g.ColWidth(0), 0);
    // Row 1 is selected and shown.
    EXPECT_EQ(row(), 1);
    EXPECT_EQ(U8(p.pFileName), cd + "/A1.orv");
    EXPECT_EQ(U8(p.txtFields(1).Text()), "A1");
    EXPECT_EQ(U8(p.txtFields(3).Text()), "1960");
    EXPECT_EQ(U8(p.panCaption(0).Caption()), " Patient: Patient A1");
    EXPECT_EQ(U8(p.cPatient().Code), "A1");
    // It fills the frame's client beside the side bar.
    EXPECT_GT(main.VOutlook1->Width(), 600);
    EXPECT_NEAR(main.InnerWidth(), main.ScaleWidth() - main.VOutlook1->Width(), 1);
    EXPECT_NEAR(p.Width(), main.InnerWidth(), 1);
    EXPECT_NEAR(p.Height(), main.InnerHeight(), 1);
    // The frame's caption, and the side bar without the buttons its load hides.
    EXPECT_EQ(U8(main.Caption()), "Orvo CD Viewer");
    EXPECT_EQ(main.VOutlook1->SlotDepth(), 6);
    for (int hidden : {3, 4, 6, int(kLogOffButton)})
        EXPECT_FALSE(main.VOutlook1->cmdButton(hidden).Visible()) << hidden;
    // The tabs in the user's language; the navigation buttons on the toolbar strip.
    EXPECT_EQ(p.TabStrip3->Tabs()(1).Caption(), TextById(1061));
    EXPECT_EQ(p.TabStrip1->Tabs()(1).Caption(), TextById(4692));
    for (int i : {7, 8, 9, 10}) {
        EXPECT_EQ(p.pbMainTool(i).PictureFrames(), 50) << i;
        EXPECT_FALSE(p.pbMainTool(i).Picture().Image() == nullptr) << i;
    }
    ASSERT_NE(p.txtFields(9).Widget(), nullptr);
    EXPECT_FALSE(p.txtFields(9).Widget()->isHidden());  // the multi-line anamnesis box

    // First, Previous, Next, Last and their ends.
    struct Step {
        int command;
        long row;
    } steps[] = {{32, 1}, {33, 2}, {33, 3}, {33, 3}, {31, 1}, {34, 3}, {32, 2}};
    for (const Step& s : steps) {
        p.ToolCommand(s.command, 0);
        EXPECT_EQ(row(), s.row) << s.command;
    }
    EXPECT_EQ(U8(p.txtFields(1).Text()), "B2");

    // A double click and the side bar's Exam button ask for the selected exam.
    const int before = ExamWindowRequests();
    p.Grid1->DblClick();
    EXPECT_EQ(ExamWindowRequests(), before + 1);
    EXPECT_EQ(U8(LastExamWindowRequest()), cd + "/B2.orv");
    main.SideBarClick(1);
    EXPECT_EQ(ExamWindowRequests(), before + 2);

    // Unloading the frame unloads the list: its index copy and the unpacked images go.
    const std::string copy = U8(p.pIniFile());
    ASSERT_TRUE(std::filesystem::exists(copy));
    const std::string images = U8(UnpackRoot()) + "image/1/1001.jpg";
    Touch(images);
    main.Unload();
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_FALSE(std::filesystem::exists(images));
    EXPECT_EQ(U8(SettingsGetText(kStoreUser, u"Main", u"FolderPath", u"")), cd + "/");
}

TEST_F(MainWindowTest, WithoutAnIndexTheFirstCdDriveOpens) {
    const std::string d = dir / "media/D", e = dir / "media/E";
    std::filesystem::create_directories(d);
    std::filesystem::create_directories(e);
    WriteCd(d, {"D1"});
    drives.mounts->push_back({FromUtf8(d), u"iso9660"});
    drives.mounts->push_back({FromUtf8(e), u"udf"});
    drives.ready = {d, e};
    frmMain& main = openMain(dir / "program");
    ASSERT_TRUE(main.mnuConnect.Exists(1));
    EXPECT_EQ(U8(main.mnuConnect(0).Caption()), "Read D");
    EXPECT_EQ(U8(main.mnuConnect(0).Tag()), d + "/");
    EXPECT_EQ(U8(main.mnuConnect(1).Caption()), "Read E");
    EXPECT_EQ(U8(main.mnuConnect(1).Tag()), e + "/");
    EXPECT_EQ(U8(list().Grid1->TextMatrix(1, 1)), "D1");
    EXPECT_TRUE(messages.shown.empty());
    // Choosing E reads its (missing) index: Open Media, then not compatible.
    main.mnuConnect(1).Click();
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].find("Open Media"), 0u);
    EXPECT_EQ(messages.shown[1], "Media is not compatible with Orvo.");
}

TEST_F(MainWindowTest, FolderCheckMessages) {
    const std::string d = dir / "media/D";
    std::filesystem::create_directories(d);
    drives.mounts->push_back({FromUtf8(d), u"iso9660"});
    // Not ready: text 6026.
    frmMain& main = openMain(dir / "program");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], "CDRom is not ready. There is no media.");
    EXPECT_FALSE(list().Loaded());
    // Pressing Patient once the disc is in opens it.
    WriteCd(d, {"D1"});
    drives.ready = {d};
    main.SideBarClick(0);
    EXPECT_EQ(U8(list().Grid1->TextMatrix(1, 1)), "D1");
    closeMain();

    // A drive that cannot be asked, and no drive at all: text 6028.
    messages.shown.clear();
    drives.mounts.reset();
    openMain(dir / "program");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], "Select your CDROM.");
    closeMain();
    messages.shown.clear();
    drives.mounts = std::vector<MountEntry>{{u"/", u"ext4"}};
    frmMain& none = openMain(dir / "program");
    EXPECT_EQ(messages.shown, (std::vector<std::string>{"Select your CDROM."}));
    EXPECT_EQ(none.CheckFolderOnCDROM(u"relative"), kFolderQueryFailed);
}

TEST_F(MainWindowTest, PlacementAfterClosingMaximisedAndMinimised) {
    frmMain& first = openMain(dir / "program");
    EXPECT_EQ(first.WindowState(), vbMaximized);  // nothing stored yet
    first.WindowState(vbNormal);
    first.Move(600, 450, 9000, 6000);
    first.WindowState(vbMaximized);
    closeMain();
    const String section = u"Forms\\Main";
    EXPECT_EQ(SettingsGetLong(kStoreUser, section, u"WindowState", -1), vbMaximized);
    // The stored rectangle is the window's normal (restored) outer rectangle.
    EXPECT_NEAR(SettingsGetLong(kStoreUser, section, u"Width", 0), 9000, 30);

    frmMain& second = openMain(dir / "program");
    EXPECT_EQ(second.WindowState(), vbMaximized);
    second.WindowState(vbNormal);
    second.Move(900, 600, 7500, 5250);
    second.WindowState(vbMinimized);
    closeMain();
    EXPECT_EQ(SettingsGetLong(kStoreUser, section, u"WindowState", -1), vbNormal);
    EXPECT_NEAR(SettingsGetLong(kStoreUser, section, u"Width", 0), 7500, 30);
    EXPECT_NEAR(SettingsGetLong(kStoreUser, section, u"Left", 0), 900, 30);

    frmMain& third = openMain(dir / "program");
    EXPECT_EQ(third.WindowState(), vbNormal);
    EXPECT_NEAR(third.Width(), 7500, 30);
    EXPECT_NEAR(third.Left(), 900, 30);
}

// The side bar's Exit as the user presses it, with the real mouse events on
// its button: the bar's mouse handling runs on after the click closed the
// window, in a bar that is still there; the main window's settings are kept
// and no window loads again.
TEST_F(MainWindowTest, TheSideBarsExitClosesTheWindowAndKeepsItsSettings) {
    const std::string cd = dir / "cd";
    std::filesystem::create_directories(cd);
    WriteCd(cd, {"A1"});
    SettingsSet(kStoreUser, u"Main", u"FolderPath", String(u"none yet"));
    frmMain& main = openMain(cd);
    DoEvents();
    QWidget* exitButton = main.VOutlook1->cmdButton(kExitButton).Widget();
    ASSERT_NE(exitButton, nullptr);
    const QPointF at(exitButton->width() / 2.0, exitButton->height() / 2.0);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, exitButton->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(exitButton, &event);
    }
    EXPECT_FALSE(main.Loaded());
    DoEvents();
    EXPECT_FALSE(main.Loaded());
    EXPECT_FALSE(list().Loaded());
    EXPECT_EQ(U8(SettingsGetText(kStoreUser, u"Main", u"FolderPath", {})), cd + "/");
    EXPECT_EQ(SettingsGetLong(kStoreUser, u"Forms\\Main", u"WindowState", -1), vbMaximized);
}

TEST(SideBar, WidthFollowsTheButtonsAndTheScreen) {
    EXPECT_EQ(SideBarWidth(15, 72, false), 15 * 76);
    EXPECT_EQ(SideBarWidth(15, 72, true), 15 * 75);
    EXPECT_EQ(SideBarWidth(12, 72, false), 12 * 81);
}

// This version ships no help file: Help says so, naming the file it looked for.
TEST_F(MainWindowTest, HelpWithoutAHelpFileSaysItIsNotShipped) {
    frmMain& main = openMain(dir / "program");
    const std::string missing = std::string(dir / "program") + "/orvo.chm";
    const String saved = App().HelpFile;
    App().HelpFile = FromUtf8(missing);
    messages.shown.clear();
    main.HelpMenu(0, 1000);
    App().HelpFile = saved;
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], "The help file is not part of this version of the program.\r\n" + missing);
}

// The frame's children take its inner size on every resize, not on the first only.
TEST_F(MainWindowTest, ChildWindowsFollowEveryResizeOfTheFrame) {
    const std::string cd = dir / "cd";
    std::filesystem::create_directories(cd);
    WriteCd(cd, {"A1"});
    frmMain& main = openMain(cd);
    main.WindowState(vbNormal);
    for (float width : {9000.0f, 12000.0f, 7500.0f}) {
        main.Move(0, 0, width, 6000);
        DoEvents();
        Form& child = list();
        ASSERT_TRUE(child.Loaded());
        EXPECT_NEAR(child.Width(), main.InnerWidth(), 15) << width;
        EXPECT_NEAR(child.Height(), main.InnerHeight(), 15) << width;
        EXPECT_NEAR(child.ScaleWidth(), main.InnerWidth(), 15) << "the window inside its frame, " << width;
    }
}

}  // namespace
}  // namespace orvoview::test
