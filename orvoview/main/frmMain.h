// The main window: the frame whose client holds the exam list and the exam
// window, with the side bar docked on its left. At load it restores its
// placement, finds the folder with the CD index (the folder searched first,
// its parent, else the first CD drive), offers the CD drives in a menu and
// opens the exam list; closing it stores its placement and ends the program.
#pragma once

#include <memory>
#include <vector>

#include "orvoview/controls/VOutlook.h"
#include "orvoview/core/FormGeometry.h"
#include "orvoview/cd/CdDrives.h"
#include "orvoview/records/ProgramWindows.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/MDIForm.h"
#include "platform/forms/Menu.h"
#include "platform/forms/Timer.h"

namespace orvoview {

// The placement the window starts with (twips) and its stored form.
constexpr double kMainLeft = 885, kMainTop = 2070, kMainWidth = 14580, kMainHeight = 9420;
// "Forms\Main": WindowState (default maximised), Left, Top, Width, Height.
void RestoreMainPlacement(FormGeometry& form);
// A window not in the normal state keeps its restore rectangle and state 0;
// then the normal rectangle (normal state) and the state unless minimised.
void StoreMainPlacement(const FormGeometry& form);
// The side bar's width in twips for its button width in pixels.
double SideBarWidth(double twipsPerPixel, int32_t buttonWidth, bool maximised);

class frmMain : public orvo::forms::MDIForm, public MainWindowFrame {
public:
    frmMain();
    ~frmMain() override;

    String pPatientID;
    int32_t pExamID = 0;
    String MainCaption;
    bool pLoad = false;
    bool pSubMainLoad = false;

    void HelpMenu(int16_t index, int32_t helpContext) override;
    void PopupHelpMenu(orvo::forms::Form& form, float x, float y) override;
    void SetMainCaption(const String& text) { Caption(MainCaption + text); }
    void LogOfUser() { SideBarClick(kLogOffButton); }
    int16_t CheckFolderOnCDROM(const String& folder);
    void OpenFolder();
    String ListCdDrives();
    void SideBarClick(int16_t button);
    // The client area the child windows fill (twips): the frame's inside less the side bar.
    float InnerWidth() override;
    float InnerHeight() override;
    const String& CurrentFolder() const { return folder_; }
    void SetCurrentFolder(const String& folder) { folder_ = folder; }
    // The drive list the window asks (the system's; tests give their own before load).
    void SetMountTable(MountTable* table) { mounts_ = table; }

    orvo::forms::Ctl<VOutlook> VOutlook1{this, u"VOutlook1"};
    orvo::forms::Ctl<orvo::forms::Timer> tmrDDE{this, u"tmrDDE"};
    orvo::forms::Ctl<orvo::forms::Menu> mnuConnectM{this, u"mnuConnectM"};
    orvo::forms::ControlArray<orvo::forms::Menu> mnuConnect{this, u"mnuConnect"};
    orvo::forms::ControlArray<orvo::forms::Menu> mnuPopUp{this, u"mnuPopUp"};
    orvo::forms::ControlArray<orvo::forms::Menu> mnuHelp{this, u"mnuHelp"};

protected:
    void Form_Load() override;
    void Form_Resize() override;
    void Form_Unload(int16_t& Cancel) override;

private:
    String folder_;
    bool listOpened_ = false;
    bool loadDone_ = false;
    MountTable* mounts_ = nullptr;
    std::vector<String> cdRoots_;
};

// The program's main window (the default instance): made, registered as the
// main window and shown. Start-up calls this once.
std::shared_ptr<orvo::forms::Form> ShowMainWindow();

}  // namespace orvoview
