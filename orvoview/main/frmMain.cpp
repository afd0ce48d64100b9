/*
 * Runs the frame window: it picks the folder to show, opens the exam list on it and turns side bar
 * and menu clicks into commands. The member folder_ ties these together: load or a drive menu item
 * sets it, OpenFolder checks it and passes it to the list, and unload stores it. While loadDone_
 * is false, side bar clicks and timer ticks are ignored. Unloading ends the whole program, so
 * whatever must be saved is written before that last call.
 */
#include "orvoview/main/frmMain.h"

#include <algorithm>

#include <QDesktopServices>
#include <QUrl>

#include "orvoview/controls/ControlTexts.h"
#include "orvoview/controls/frmAbout.h"
#include "orvoview/core/FormPosition.h"
#include "orvoview/core/Twips.h"
#include "orvoview/core/clsDDE.h"
#include "orvoview/core/mdlClassTools.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/core/mdlMain.h"
#include "orvoview/core/mdlResStringsFun.h"
#include "orvoview/core/mdlSettings.h"
#include "orvoview/exam/ExamWindowRequest.h"
#include "orvoview/cd/IndexFolder.h"
#include "orvoview/main/frmPatient.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/App.h"
#include "platform/forms/core/Strings.h"

namespace orvoview {

using namespace orvo::forms;

namespace {

constexpr OLE_COLOR kClientBack = 7366760;  // &H706868

// Index -1 marks a single control, 0 and up an element of a control array. A child names its
// parent, with the index where the parent is itself an element, as in mnuPopUp(0).
FormDesign MainDesign() {
    auto menu = [](const char16_t* name, int index, const char16_t* caption, bool visible, const char16_t* parent) {
        std::vector<Property> props{{u"Caption", caption}};
        if (!visible) props.push_back({u"Visible", false});
        return ControlDesign{name, &Make<Menu>, index, 0, 0, 0, 0, props, parent};
    };
    return FormDesign{
        u"frmMain",
        kMainWidth,
        kMainHeight,
        {{u"Caption", u"Orvo CD Viewer"}, {u"Left", kMainLeft}, {u"Top", kMainTop}},
        {
            {u"VOutlook1", &Make<VOutlook>, -1, 0, 0, 1140, kMainHeight, {{u"Align", long(vbAlignLeft)}}, {}},
            {u"tmrDDE", &Make<Timer>, -1, 0, 0, 0, 0, {{u"Interval", 1000L}, {u"Enabled", false}}, {}},
            menu(u"mnuConnectM", -1, u"mnuConnectM", false, u""),
            menu(u"mnuConnect", 0, u"", false, u"mnuConnectM"),
            menu(u"mnuPopUp", 0, u"mnuPopUp", false, u""),
            menu(u"mnuHelp", 0, u"#1441", true, u"mnuPopUp(0)"),
            menu(u"mnuHelp", 1, u"#1442", false, u"mnuPopUp(0)"),
            menu(u"mnuHelp", 2, u"-", true, u"mnuPopUp(0)"),
            menu(u"mnuHelp", 3, u"#1443", true, u"mnuPopUp(0)"),
        }};
}

// Gives null when no main window is registered or when it is another kind of form.
frmMain* TheMainWindow() { return dynamic_cast<frmMain*>(MainWindow()); }

}  // namespace

void RestoreMainPlacement(FormGeometry& form) { LoadFormPosition(form, vbMaximized, kAppName, false, {}); }

void StoreMainPlacement(const FormGeometry& form) {
    if (form.WindowState() != vbNormal) SaveFormPosition(form, kAppName, true, {});
    SaveFormPosition(form, kAppName, false, {});
}

// The scale is compared exactly: 96 dpi adds 4 pixels, any other scale 9. With buttons 70 pixels
// wide at 15 twips per pixel the bar is (70 + 4) * 15 = 1110 twips, or 1095 when maximised; at 12
// twips per pixel it is (70 + 9) * 12 = 948.
double SideBarWidth(double twipsPerPixel, int32_t buttonWidth, bool maximised) {
    return twipsPerPixel * (buttonWidth + (maximised ? -1 : 0) + (twipsPerPixel == kTwipsPerPixel96Dpi ? 4 : 9));
}

frmMain::frmMain() : MDIForm(MainDesign()) {
    SetMainWindowFinder([]() -> MainWindowFrame* { return TheMainWindow(); });
    VOutlook1.On(&VOutlook::Click, [this](int16_t& button) { SideBarClick(button); });
    mnuConnect.On(&Menu::Click, [this](int index) {
        Menu& item = mnuConnect(index);
        // Item 0 exists from the design with an empty caption, so a blank item means that no
        // folder stands behind it. The folder is taken from Tag, as a drive's caption may differ
        // from its path.
        if (item.Caption().empty()) return;
        folder_ = item.Tag();
        OpenFolder();
    });
    mnuHelp.On(&Menu::Click, [this](int index) { HelpMenu(int16_t(index), 1000); });
    tmrDDE.On(&Timer::Tick, [this] {
        // Besides a finished load, the tick needs pSubMainLoad, which logging off sets.
        if (Enabled() && loadDone_ && pSubMainLoad) DDE().Execute();
    });
}

frmMain::~frmMain() = default;

void frmMain::Form_Load() {
    BackColor(kClientBack);
    pLoad = true;
    Trap([&] {
        FormAdapter me(*this);
        RestoreMainPlacement(me);
    });
    MainCaption = u"Orvo CD Viewer";
    Trap([&] {
        VOutlook& bar = *VOutlook1;
        // The bar is restored from this window's design first (the runtime
        // restores no user control): its load shows it once, so the
        // assignments below hide the optional buttons.
        PropertyBag design;
        design.WriteProperty(u"BackColor", long(kClientBack), long(vbButtonFace));
        bar.ReadProperties(design);
        bar.LogOffVisible(false);
        Caption(MainCaption);
        LoadFormStrings(*this);
        bar.ImportDicoms(true);
        bar.ImportDicoms(false);
        bar.ConnectVisible(false);
    });
    Trap([&] { tmrDDE->Enabled(true); });

    // folder_ must be settled before ListCdDrives runs, because that method reads it to decide
    // whether item 0 is already taken. When the search finds nothing, the first drive becomes the
    // folder; without drives it stays empty.
    folder_ = FindIndexFolder(FirstSearchFolder());
    if (!folder_.empty()) {
        Trap([&] {
            Menu& item = mnuConnect(0);
            item.Caption(folder_);
            item.Tag(folder_);
            item.Visible(true);
        });
        ListCdDrives();
    } else {
        folder_ = ListCdDrives();
    }
    // Comes after ListCdDrives, since the folder check uses the drive roots collected there.
    OpenFolder();
    // Set last: reading the list pumps events through its progress window, and a click or tick
    // handled in between must not start a command.
    loadDone_ = true;
}

String frmMain::ListCdDrives() {
    MountTable& table = mounts_ ? *mounts_ : SystemMounts();
    // With an index folder in item 0, two drives become items 1 and 2; without one they become
    // items 0 and 1. Item 0 comes from the design, higher ones are loaded when they do not exist
    // yet.
    int i = folder_.empty() ? 0 : 1;
    String first;
    for (const DriveMenuItem& drive : CdDriveMenuItems(table, TextById(6029))) {
        Trap([&] {
            Menu& item = i > 0 ? (mnuConnect.Exists(i) ? mnuConnect(i) : mnuConnect.Load(i)) : mnuConnect(0);
            item.Caption(drive.caption);
            item.Visible(true);
            item.Tag(drive.tag);
        });
        cdRoots_.push_back(drive.tag);
        if (first.empty()) first = drive.tag;
        ++i;
    }
    return first;
}

float frmMain::InnerWidth() {
    float width = ScaleWidth();
    Trap([&] {
        if (VOutlook1->Visible()) width -= VOutlook1->Width();
    });
    // A frame narrower than its side bar gives 0, so children are never moved to a negative width.
    return std::max(0.0f, width);
}

float frmMain::InnerHeight() { return ScaleHeight(); }

int16_t frmMain::CheckFolderOnCDROM(const String& folder) {
    return orvoview::CheckFolderOnCDROM(folder, mounts_ ? *mounts_ : SystemMounts(), cdRoots_);
}

void frmMain::OpenFolder() {
    switch (CheckFolderOnCDROM(folder_)) {
    case kFolderOpens:
        Default<frmPatient>().ShowMe(folder_);
        // Set only after the folder passed the check. Until then the patient button goes through
        // OpenFolder again, so a disc inserted later can still be opened.
        listOpened_ = true;
        break;
    case kFolderNoMedia: ShowMessageBox(TextById(6026), {}); break;
    // A drive that cannot be asked is no reason to call it "not a CD drive".
    default: ShowMessageBox(TextById(6028), {}); break;
    }
}

void frmMain::SideBarClick(int16_t button) {
    // LogOfUser comes through here too, so it is likewise ignored while the window is disabled or
    // still loading.
    if (!Enabled() || !loadDone_) return;
    switch (button) {
    case kPatientButton:
        if (folder_.empty() || listOpened_) Default<frmPatient>().ShowMe({});
        else OpenFolder();
        break;
    case kExamButton: {
        frmPatient& list = Default<frmPatient>();
        // The exam opened is the one the list last selected; ShowSelectedExam keeps both values up
        // to date.
        OpenExamWindow(list.pFileName, list.mExamID);
        break;
    }
    case kSearchButton:
        Trap([&] {
            // An empty item 0 means neither an index folder nor a drive was found, so there is
            // nothing to offer.
            if (mnuConnect(0).Caption().empty()) return;
            VOutlook& bar = *VOutlook1;
            const float x = bar.Width() - 180;
            // ButtonBottom is in pixels, the rest in twips. With the bar at top 0, a bottom of 200
            // pixels and 15 twips per pixel, y is 3000 - 420 = 2580.
            const float y = bar.Top() + float(bar.ButtonBottom(kSearchButton)) * Screen().TwipsPerPixelY() - 420;
            PopupMenu(*mnuConnectM, 0, x, y);
        });
        break;
    case kLogOffButton:
        // Log off: the exam window and the list close (the list deletes its index copy).
        for (Form* child : Children()) Trap([&] { child->Unload(); });
        ReleaseDefault<frmPatient>();
        pSubMainLoad = true;
        break;
    case kExitButton: Unload(); break;
    default: break;  // 4 and 6 have no command in this window
    }
}

// Only 0 and 3 act: item 1 is hidden and item 2 is the separator. The help context is not used.
void frmMain::HelpMenu(int16_t index, int32_t) {
    if (index == 0) {
        const String file = App().HelpFile;
        // The help is an HTML file beside the program, shown by the desktop's
        // browser; this version ships none, and says so.
        if (file.empty() || !FileExist(file)) {
            ShowMessageBox(TextById(6074) + u"\r\n" + file, {});
            return;
        }
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdU16String(file)));
    } else if (index == 3) {
        Trap([] { New<frmAbout>()->ShowMe(1, false); });
    }
}

void frmMain::PopupHelpMenu(Form& form, float x, float y) {
    // The menu belongs to this window but pops up over the form passed in.
    form.PopupMenu(mnuPopUp(0), vbPopupMenuRightButton, x, y, &mnuHelp(0));
}

void frmMain::Form_Resize() {
    if (WindowState() == vbMinimized) return;
    Trap([&] {
        VOutlook& bar = *VOutlook1;
        // The bar knows its button width once it has been shown.
        if (bar.ButtonWidth == 0) bar.RefreshMe();
        bar.NewWidth(int32_t(SideBarWidth(Screen().TwipsPerPixelX(), bar.ButtonWidth, WindowState() == vbMaximized)));
        bar.RefreshMe();
    });
    // Read after the bar has its new width, because InnerWidth subtracts that width; earlier, the
    // children would get the old area.
    const float width = InnerWidth(), height = InnerHeight();
    for (Form* child : Children()) Trap([&] { child->Move(0, 0, width, height); });
}

void frmMain::Form_Unload(int16_t&) {
    pLoad = false;
    // The children go first (the frame unloads them before itself): the exam
    // list deletes its index copy and the unpacked images.
    Trap([] {
        // DefaultInstance is tested for null, so a list that was never made is simply passed over.
        if (auto& list = DefaultInstance<frmPatient>(); list && list->Loaded()) list->Unload();
    });
    Trap([&] {
        FormAdapter me(*this);
        StoreMainPlacement(me);
    });
    SettingsSet(kStoreUser, u"Main", u"FolderPath", folder_);
    // The program ends now, with viewers, full screen or a dialog still open.
    EndProgram();
}

std::shared_ptr<Form> ShowMainWindow() {
    auto& instance = DefaultInstance<frmMain>();
    if (!instance) instance = New<frmMain>();
    // Registered before it is shown, because the list and its progress window ask MainWindow()
    // while the first folder is being opened.
    SetMainWindow(instance.get());
    instance->Show();
    return instance;
}

}  // namespace orvoview
