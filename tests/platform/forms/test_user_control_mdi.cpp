// User controls (persistence with defaults, own painting through hDC, own
// input, events raised to the host) and the MDI frame with docked controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiSubWindow>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include "forms_recorder.h"
#include "platform/forms/FormsInternal.h"
#include "platform/forms/Label.h"
#include "platform/forms/MDIForm.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/Screen.h"
#include "platform/forms/TextBox.h"
#include "platform/forms/UserControl.h"
#include "platform/win32/wingdi.h"

using namespace orvo::forms;
using forms_test::Recorder;
using forms_test::RecordingForm;
using Log = std::vector<std::string>;

namespace {

// A small gray-level bar: one persisted property, paints itself, raises NewWindow.
class VBar : public UserControl {
public:
    VBar() { ScaleMode(vbPixels); }
    String TypeName() const override { return u"VBar"; }
    long Level = 128;
    Event<long> NewWindow;
    int paints = 0;

protected:
    void UserControl_InitProperties() override { Level = 100; }
    void UserControl_ReadProperties(const PropertyBag& bag) override {
        Level = bag.ReadProperty(u"Level", 128L).AsLong();
    }
    void UserControl_WriteProperties(PropertyBag& bag) override { bag.WriteProperty(u"Level", Level, 128L); }
    void UserControl_Paint() override {
        ++paints;
        HDC dc = hDC();
        HBRUSH b = CreateSolidBrush(RGB(int(Level), int(Level), int(Level)));
        RECT r{0, 0, 10, 10};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    void UserControl_MouseDown(int16_t, int16_t, float x, float) override {
        Level = long(x);
        PropertyChanged(u"Level");
        NewWindow(Level);
    }
};

class frmHost : public Form {
public:
    explicit frmHost(Recorder* r)
        : Form(FormDesign{u"frmHost", 4000, 3000, {}, {{u"bar", &Make<VBar>, -1, 150, 150, 1500, 300, {}}}}) {
        bar.On(&VBar::NewWindow, [r](long level) { (*r)("bar.NewWindow " + std::to_string(level)); });
        bar.On(&VBar::MouseDown, [r](int16_t, int16_t, float, float) { (*r)("bar.MouseDown reached the host"); });
    }
    Ctl<VBar> bar{this, u"bar"};
};

// Makes its parts in Initialize, as a user control's code does.
class VCaptioned : public UserControl {
public:
    String TypeName() const override { return u"VCaptioned"; }
    Label* caption = nullptr;
    PictureBox* face = nullptr;
    bool widgetInInitialize = false;
    float scaleWidthInInitialize = 0;
    static inline Recorder* rec = nullptr;

protected:
    void UserControl_Initialize() override {
        Log("Initialize");
        widgetInInitialize = Widget() != nullptr;
        scaleWidthInInitialize = ScaleWidth();
        caption = &AddControl<Label>(u"lblCaption", -1, 0, 0, 900, 240);
        face = &AddControl<PictureBox>(u"picFace", -1, 0, 240, 900, 300);
    }
    void UserControl_Resize() override {
        Log("Resize");
        if (caption) caption->Width(ScaleWidth());
    }
    void Log(const std::string& s) {
        if (rec) (*rec)("cap." + s);
    }
};

// Makes its parts later, from ApplyLook, as controls written before the widget
// existed in Initialize do.
class VLate : public UserControl {
public:
    String TypeName() const override { return u"VLate"; }
    Label* part = nullptr;

protected:
    void ApplyLook() override {
        UserControl::ApplyLook();
        if (!part && Widget()) part = &AddControl<Label>(u"lblPart", -1, 0, 0, 600, 240);
    }
};

class frmParts : public Form {
public:
    frmParts()
        : Form(FormDesign{u"frmParts",
                          4000,
                          3000,
                          {},
                          {{u"cap", &Make<VCaptioned>, -1, 150, 150, 1500, 600, {}},
                           {u"late", &Make<VLate>, -1, 150, 900, 1500, 600, {}}}}) {}
    Ctl<VCaptioned> cap{this, u"cap"};
    Ctl<VLate> late{this, u"late"};
};

class frmMain : public MDIForm {
public:
    explicit frmMain(Recorder* r)
        : MDIForm(FormDesign{u"frmMain",
                             9000,
                             6000,
                             {},
                             {{u"picToolbar", &Make<PictureBox>, -1, 0, 0, 0, 450, {{u"Align", vbAlignTop}}},
                              {u"picSide", &Make<PictureBox>, -1, 0, 0, 1500, 0, {{u"Align", vbAlignLeft}}}}}),
          rec_(r) {}

protected:
    void Form_QueryUnload(int16_t&, int16_t mode) override {
        (*rec_)("frmMain.QueryUnload(" + std::to_string(mode) + ")");
    }
    void Form_Unload(int16_t&) override { (*rec_)("frmMain.Unload"); }
    Recorder* rec_;
};

class frmChild : public RecordingForm {
public:
    explicit frmChild(Recorder* r) : RecordingForm(r, FormDesign{u"frmView", 3000, 2000, {{u"MDIChild", true}}, {}}) {}
};

// A borderless child (as an exam list filling the frame) with a multi-line box
// made before the form is shown.
class frmBare : public Form {
public:
    frmBare()
        : Form(FormDesign{u"frmBare",
                          3000,
                          2000,
                          {{u"MDIChild", true}, {u"BorderStyle", vbBSNone}},
                          {{u"txtNotes", &Make<TextBox>, -1, 0, 0, 2000, 1200, {{u"MultiLine", true}}}}}) {}
};

}  // namespace

TEST(UserControl, PersistsWithDefaultsPaintsAndRaisesItsOwnEvents) {
    Recorder rec;
    auto f = New<frmHost>(&rec);
    f->Show();
    VBar& bar = *f->bar;
    bar.InitProperties();
    EXPECT_EQ(bar.Level, 100);
    PropertyBag saved = bar.WriteProperties();
    EXPECT_EQ(saved.ReadProperty(u"Level").AsLong(), 100);
    bar.Level = 128;
    EXPECT_FALSE(bar.WriteProperties().Contains(u"Level"));  // the default is not written
    bar.ReadProperties(saved);
    EXPECT_EQ(bar.Level, 100);
    bar.ReadProperties(PropertyBag());
    EXPECT_EQ(bar.Level, 128);  // missing reads the default
    EXPECT_TRUE(bar.Ambient().UserMode);
    EXPECT_EQ(bar.Extender().Name(), u"bar");
    EXPECT_EQ(bar.ScaleWidth(), 100);

    // Paint runs on a repaint and draws through hDC.
    QImage shot = bar.Widget()->grab().toImage();
    EXPECT_GE(bar.paints, 1);
    EXPECT_EQ(shot.pixel(5, 5) & 0xFFFFFF, 0x808080u);

    // The control's own MouseDown runs; the host hears only what it raises.
    QWidget* w = bar.Widget();
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(42, 5), w->mapToGlobal(QPoint(42, 5)), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    EXPECT_EQ(rec.Take(), Log{"bar.NewWindow 42"});
    EXPECT_EQ(bar.ChangedProperties(), std::vector<String>{u"Level"});
    f->Unload();
    DoEvents();
}

TEST(UserControl, PartsMadeInInitializeLiveInsideTheControl) {
    Recorder rec;
    VCaptioned::rec = &rec;
    auto f = New<frmParts>();
    f->Show();
    VCaptioned::rec = nullptr;
    VCaptioned& cap = *f->cap;
    EXPECT_EQ(rec.Take(), (Log{"cap.Initialize", "cap.Resize"}));  // Resize after Initialize, once
    EXPECT_TRUE(cap.widgetInInitialize);
    EXPECT_EQ(cap.scaleWidthInInitialize, 1500);  // already the control's size
    for (Control* part : {static_cast<Control*>(cap.caption), static_cast<Control*>(cap.face)}) {
        ASSERT_NE(part->Widget(), nullptr);
        EXPECT_FALSE(part->Widget()->isWindow()) << ToUtf8(part->Name());  // not a window of its own
        EXPECT_EQ(part->Widget()->parentWidget(), cap.Widget()) << ToUtf8(part->Name());
        EXPECT_TRUE(part->Widget()->isVisible()) << ToUtf8(part->Name());
    }
    EXPECT_EQ(cap.caption->Width(), 1500);  // laid out by the control's Resize
    EXPECT_EQ(cap.face->Top(), 240);
    // A constituent is not one of the form's controls, and goes with its control.
    EXPECT_EQ(f->Find(u"lblCaption"), nullptr);
    EXPECT_EQ(cap.FindControl(u"picFace"), cap.face);

    // Parts made later, from ApplyLook, still go inside.
    VLate& late = *f->late;
    ASSERT_NE(late.part, nullptr);
    EXPECT_EQ(late.part->Widget()->parentWidget(), late.Widget());
    EXPECT_FALSE(late.part->Widget()->isWindow());
    f->Unload();
    DoEvents();
}

TEST(MDIForm, ChildrenInsideDockedControlsAndUnloadOrder) {
    Recorder rec;
    auto main = New<frmMain>(&rec);
    main->Show();
    auto a = New<frmChild>(&rec);
    auto b = New<frmChild>(&rec);
    a->Show();
    b->Show();
    EXPECT_EQ(main->Children().size(), 2u);
    EXPECT_NE(a->Window()->parentWidget(), nullptr);  // inside the frame, not a top-level window
    EXPECT_EQ(Forms().size(), 3u);

    Control& toolbar = main->GetControl(u"picToolbar");
    Control& side = main->GetControl(u"picSide");
    EXPECT_EQ(toolbar.Top(), 0);
    EXPECT_NEAR(toolbar.Width(), main->ScaleWidth(), 15);
    EXPECT_EQ(side.Top(), 450);  // under the top bar
    EXPECT_NEAR(side.Height(), main->ScaleHeight() - 450, 15);

    // A child unloaded alone: its window waits for deletion but is no longer the form's.
    auto c = New<frmChild>(&rec);
    c->Show();
    QWidget* closed = c->Window();
    EXPECT_EQ(FormOfWidget(closed), c.get());
    EXPECT_TRUE(c->Unload());
    EXPECT_EQ(FormOfWidget(closed), nullptr);
    rec.Take();
    a->cancelQuery = 1;
    EXPECT_FALSE(main->Unload());  // a child refuses: nothing unloads
    EXPECT_EQ(Forms().size(), 3u);
    a->cancelQuery = 0;
    EXPECT_TRUE(main->Unload());
    EXPECT_EQ(rec.Take(), (Log{"frmMain.QueryUnload(1)", "frmView.QueryUnload(4)", "frmMain.QueryUnload(1)",
                               "frmView.QueryUnload(4)", "frmView.QueryUnload(4)", "frmView.Unload", "frmView.Unload",
                               "frmMain.Unload"}));
    EXPECT_TRUE(Forms().empty());
    DoEvents();
}

TEST(MDIForm, BorderlessChildHasNoFrameAndShowsItsMultiLineBox) {
    Recorder rec;
    auto main = New<frmMain>(&rec);
    main->Show();
    auto bare = New<frmBare>();
    auto framed = New<frmChild>(&rec);
    bare->Show();
    framed->Show();
    auto* bareSub = qobject_cast<QMdiSubWindow*>(bare->Window()->parentWidget());
    auto* framedSub = qobject_cast<QMdiSubWindow*>(framed->Window()->parentWidget());
    ASSERT_TRUE(bareSub && framedSub);
    EXPECT_TRUE(bareSub->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(bareSub->size(), bare->Window()->size());  // no title bar or border around it
    EXPECT_FALSE(framedSub->windowFlags() & Qt::FramelessWindowHint);

    QWidget* notes = bare->GetControl(u"txtNotes").Widget();
    ASSERT_NE(notes, nullptr);
    EXPECT_TRUE(notes->isVisible());
    EXPECT_TRUE(main->Unload());
    DoEvents();
}
