// Screenshots for a person to judge, under Xvfb: the side bar with a hover
// frame, the About box and a wrapped message box. Runs only when
// ORVO_SCREENSHOT_DIR names a folder (ImageMagick's import takes the shots).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QThread>
#include <QWidget>

#include <cstdlib>
#include <string>

#include "orvoview/controls/VOutlook.h"
#include "orvoview/controls/frmAbout.h"
#include "orvoview/controls/frmMsg.h"
#include "orvoview/core/mdlMain.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/App.h"

using namespace orvoview;
using namespace orvo::forms;

namespace {

void Settle() {
    for (int i = 0; i < 40; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
}

void Shot(const std::string& dir, const std::string& name) {
    Settle();
    const std::string cmd = "import -window root '" + dir + "/" + name + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

class frmSideBar : public Form {
public:
    frmSideBar()
        : Form(FormDesign{u"frmSideBar",
                          3000,
                          9000,
                          {{u"Caption", u"Side bar"}},
                          {{u"VOutlook1", &Make<VOutlook>, -1, 0, 0, 1350, 9000, {}, {}}}}) {}
    Ctl<VOutlook> VOutlook1{this, u"VOutlook1"};
};

}  // namespace

TEST(Screenshots, SideBarAboutAndWrappedMessage) {
    const char* dir = std::getenv("ORVO_SCREENSHOT_DIR");
    if (!dir || !*dir) GTEST_SKIP() << "set ORVO_SCREENSHOT_DIR to take screenshots";
    Screen().SetLogicalDpiForTesting(96);

    auto bar = New<frmSideBar>();
    bar->Move(300, 300);
    bar->Show();
    VOutlook& outlook = *bar->VOutlook1;
    PropertyBag design;
    design.WriteProperty(u"BackColor", long(7366760), long(vbButtonFace));
    outlook.ReadProperties(design);
    outlook.LogOffVisible(true);
    outlook.ImportDicoms(true);
    outlook.ConnectVisible(false);
    QWidget* w = outlook.cmdButton(1).Widget();
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), w->mapToGlobal(QPointF(20, 20)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    Shot(dir, "sidebar-hover.png");

    // With the main window loaded the box is centred on it and has its OK button.
    SetMainWindow(bar.get());
    App().Major = 3, App().Minor = 1, App().Revision = 25;
    auto about = New<frmAbout>();
    about->ShowMe(0);
    Shot(dir, "about.png");
    about->Unload();
    SetMainWindow(nullptr);
    bar->Unload();

    auto box = New<frmMsg>();
    String text;
    for (int i = 0; i < 12; ++i) text += u"The exam file could not be read completely; some images are missing. ";
    box->SetMsg(text, u"Orvo Viewer");
    box->Show(vbModeless);
    Shot(dir, "message-wrapped.png");
    box->Unload();
}
