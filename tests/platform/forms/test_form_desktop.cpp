// What a window manager's desktop shows of the forms: an MDI child follows
// the rectangle it is moved to (its frame in the MDI area too) and takes its
// frame away when hidden; keys reach the form's key preview from a window made
// inside a control after it; a modal form without an owner belongs to the
// active form's window, and one owned by another form gives back the window
// the user was in; a menu separator carries no text.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <functional>

#include "forms_recorder.h"
#include "platform/forms/MDIForm.h"
#include "platform/forms/Menu.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/Screen.h"

using namespace orvo::forms;
using forms_test::Recorder;
using forms_test::RecordingForm;
using Log = std::vector<std::string>;

namespace {

class frmFrame : public MDIForm {
public:
    frmFrame()
        : MDIForm(FormDesign{u"frmFrame",
                             9000,
                             6000,
                             {},
                             {{u"picSide", &Make<PictureBox>, -1, 0, 0, 1500, 0, {{u"Align", vbAlignLeft}}},
                              {u"mnuPop", &Make<Menu>, 0, 0, 0, 0, 0, {{u"Caption", u"Pop"}, {u"Visible", false}}},
                              {u"mnuItem", &Make<Menu>, 0, 0, 0, 0, 0, {{u"Caption", u"First"}}, u"mnuPop(0)"},
                              {u"mnuItem", &Make<Menu>, 1, 0, 0, 0, 0, {{u"Caption", u"-"}}, u"mnuPop(0)"}}}) {}
};

class frmList : public Form {
public:
    frmList() : Form(FormDesign{u"frmList", 3000, 2000, {{u"MDIChild", true}, {u"BorderStyle", vbBSNone}}, {}}) {}
};

class frmKeys : public RecordingForm {
public:
    explicit frmKeys(Recorder* r)
        : RecordingForm(r, FormDesign{u"frmKeys",
                                      4000,
                                      3000,
                                      {{u"KeyPreview", true}},
                                      {{u"picHost", &Make<PictureBox>, -1, 100, 100, 2000, 1500, {}}}}) {}
};

// True once `cond` holds, the events running meanwhile; false after a generous bound.
bool Eventually(const std::function<bool()>& cond) {
    QDeadlineTimer bound(std::chrono::seconds(20));
    while (!cond()) {
        if (bound.hasExpired()) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

class frmPlain : public Form {
public:
    explicit frmPlain(const char16_t* name) : Form(FormDesign{name, 3000, 2000, {}, {}}) {}
};

QMdiSubWindow* SubOf(Form& f) { return qobject_cast<QMdiSubWindow*>(f.Window()->parentWidget()); }

TEST(FormDesktop, MdiChildFollowsItsMoveAndHidesWithItsFrame) {
    auto main = New<frmFrame>();
    main->Show();
    auto list = New<frmList>();
    list->Show();
    QMdiSubWindow* sub = SubOf(*list);
    ASSERT_NE(sub, nullptr);
    // Moved after it is shown, as the frame's Resize moves its children.
    list->Move(0, 0, 6000, 4500);
    const int w = TwipsToPixelsX(6000), h = TwipsToPixelsY(4500);
    EXPECT_EQ(sub->geometry(), QRect(0, 0, w, h)) << "the child's frame in the MDI area";
    EXPECT_EQ(list->Window()->size(), QSize(w, h));
    EXPECT_EQ(list->Width(), float(PixelsToTwipsX(w)));
    EXPECT_EQ(list->Height(), float(PixelsToTwipsY(h)));
    list->Move(150, 300, 3000, 1500);
    EXPECT_EQ(sub->geometry(),
              QRect(TwipsToPixelsX(150), TwipsToPixelsY(300), TwipsToPixelsX(3000), TwipsToPixelsY(1500)));
    EXPECT_EQ(list->Left(), 150);
    EXPECT_EQ(list->Top(), 300);

    // Hidden: its frame goes too, and takes no click meant for the window under it.
    list->Hide();
    EXPECT_FALSE(sub->isVisible());
    list->Show();
    EXPECT_TRUE(sub->isVisible());
    EXPECT_TRUE(main->Unload());
    DoEvents();
}

TEST(FormDesktop, KeysOfAWindowMadeInsideAControlLaterReachTheKeyPreview) {
    Recorder rec;
    auto f = New<frmKeys>(&rec);
    f->Show();
    QApplication::setActiveWindow(f->Window());
    // A hosted control's own window, made inside the control after it.
    auto* inner = new QWidget(f->GetControl(u"picHost").Widget());
    auto* innermost = new QWidget(inner);
    innermost->setFocusPolicy(Qt::StrongFocus);
    inner->show();
    innermost->show();
    innermost->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), innermost);
    rec.Take();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(innermost, &press);
    EXPECT_EQ(rec.Take(), Log{"frmKeys.Form.KeyDown(34)"}) << "once, before the window's own handling";
    // A key the preview swallows stops there.
    f->discardKey = 27;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(innermost, &escape);
    EXPECT_EQ(rec.Take(), Log{"frmKeys.Form.KeyDown(27)"});
    EXPECT_TRUE(f->Unload());
    DoEvents();
}

TEST(FormDesktop, ModalFormWithoutOwnerBelongsToTheActiveForm) {
    auto owner = New<frmPlain>(u"frmOwner");
    owner->Show();
    ASSERT_EQ(ActiveForm(), owner.get());
    auto dialog = New<frmPlain>(u"frmDialog");
    QWindow* transient = nullptr;
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        if (QWindow* h = dialog->Window()->windowHandle()) transient = h->transientParent();
        dialog->Hide();
    });
    dialog->Show(vbModal);
    EXPECT_TRUE(ran);
    EXPECT_EQ(transient, owner->Window()->windowHandle()) << "not a hidden helper window";
    dialog->Unload();
    owner->Unload();
    DoEvents();
}

TEST(FormDesktop, AModalFormOwnedByAnotherGivesBackTheWindowTheUserWasIn) {
    // A box the main window owns, shown over a viewer: the viewer is the
    // active window and form again once it goes, not the box's owner.
    auto main = New<frmPlain>(u"frmMainWindow");
    auto viewer = New<frmPlain>(u"frmViewerWindow");
    main->Show();
    viewer->Show();
    ASSERT_EQ(ActiveForm(), viewer.get());
    ASSERT_TRUE(Eventually([&] { return QApplication::activeWindow() == viewer->Window(); }));
    auto box = New<frmPlain>(u"frmBox");
    bool disabledWhileShown = false;
    QTimer::singleShot(0, [&] {
        disabledWhileShown = !viewer->Window()->isEnabled() && !main->Window()->isEnabled();
        box->Hide();
    });
    box->Show(vbModal, main.get());
    EXPECT_TRUE(disabledWhileShown);
    EXPECT_TRUE(viewer->Window()->isEnabled() && main->Window()->isEnabled());
    EXPECT_EQ(ActiveForm(), viewer.get()) << "the form noted active is the viewer";
    EXPECT_TRUE(Eventually([&] { return QApplication::activeWindow() == viewer->Window(); }));
    box->Unload();
    viewer->Unload();
    main->Unload();
    DoEvents();
}

TEST(FormDesktop, APlaceGivenOneSideAtATimeBeforeShowingIsKept) {
    // A window framed once: the frame of the next one is known before it is made.
    auto framed = New<frmPlain>(u"frmFramed");
    framed->Show();
    const float framedWidth = framed->Width();  // read with its frame
    framed->Unload();
    const float left = 100 * Screen().TwipsPerPixelX(), top = 80 * Screen().TwipsPerPixelY();
    auto f = New<frmPlain>(u"frmPlaced");
    f->Load();
    f->Left(left);
    f->Top(top);  // the left side read back as the frame's, not moved by the margin
    EXPECT_EQ(f->Left(), left);
    EXPECT_EQ(f->Top(), top);
    EXPECT_EQ(f->Width(), framedWidth);
    f->Show();
    EXPECT_EQ(f->Left(), left);
    EXPECT_EQ(f->Top(), top);
    EXPECT_EQ(f->Width(), framedWidth);
    f->Unload();
}

TEST(FormDesktop, MenuSeparatorHasNoText) {
    auto main = New<frmFrame>();
    main->Load();
    auto& separator = static_cast<Menu&>(main->GetControl(u"mnuItem", 1));
    ASSERT_NE(separator.Action(), nullptr);
    EXPECT_TRUE(separator.Action()->isSeparator());
    EXPECT_TRUE(separator.Action()->text().isEmpty()) << "a section title would show \"-\" beside the line";
    EXPECT_EQ(separator.Caption(), u"-") << "the caption the program set stays";
    main->Unload();
    DoEvents();
}

}  // namespace
