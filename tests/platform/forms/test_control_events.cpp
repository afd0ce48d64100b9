// Control events in order: values set from code raise their Click at once
// (also nested), option groups per container, key preview, control arrays,
// Enter and Esc pressing a dialog's 3-D Default and Cancel buttons.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "forms_recorder.h"
#include "platform/forms/CheckBox.h"
#include "platform/forms/CommandButton.h"
#include "platform/forms/Frame.h"
#include "platform/forms/OptionButton.h"
#include "platform/forms/SSCommand.h"
#include "platform/forms/Screen.h"
#include "platform/forms/TextBox.h"

using namespace orvo::forms;
using forms_test::Recorder;
using forms_test::RecordingForm;
using Log = std::vector<std::string>;

namespace {

FormDesign design() {
    return FormDesign{u"frmTest",
                      6000,
                      4000,
                      {{u"KeyPreview", true}},
                      {
                          {u"chkA", &Make<CheckBox>, -1, 100, 100, 1500, 300, {{u"Caption", u"A"}}},
                          {u"chkB", &Make<CheckBox>, -1, 100, 500, 1500, 300, {{u"Caption", u"B"}, {u"Value", 1}}},
                          {u"opt", &Make<OptionButton>, 0, 2000, 100, 1500, 300, {{u"Value", true}}},
                          {u"opt", &Make<OptionButton>, 1, 2000, 500, 1500, 300, {}},
                          {u"opt", &Make<OptionButton>, 2, 2000, 900, 1500, 300, {}},
                          {u"fra", &Make<Frame>, -1, 100, 1500, 3000, 1500, {{u"Caption", u"Group"}}},
                          {u"optIn", &Make<OptionButton>, 0, 100, 300, 1200, 300, {{u"Value", true}}, u"fra"},
                          {u"optIn", &Make<OptionButton>, 1, 100, 700, 1200, 300, {}, u"fra"},
                          {u"txt", &Make<TextBox>, -1, 3500, 100, 2000, 300, {{u"Text", u"start"}}},
                          {u"cmd", &Make<CommandButton>, 0, 3500, 600, 900, 300, {{u"Caption", u"0"}, {u"Tag", u"t"}}},
                          {u"cmd", &Make<CommandButton>, 2, 3500, 1000, 900, 300, {{u"Caption", u"2"}}},  // a gap at 1
                      }};
}

class TestForm : public RecordingForm {
public:
    explicit TestForm(Recorder* r) : RecordingForm(r, design()) {
        chkA.On(&CheckBox::Click, [this] {
            (*rec_)("chkA.Click(" + std::to_string(chkA->Value()) + ")");
            if (nestB) chkB->Value(0);  // nested: B's Click runs inside A's
            (*rec_)("chkA.Click end");
        });
        chkB.On(&CheckBox::Click, [this] { (*rec_)("chkB.Click(" + std::to_string(chkB->Value()) + ")"); });
        opt.On(&OptionButton::Click, [this](int i) {
            std::string state;
            for (int j : opt.Indexes()) state += opt(j).Value() ? "1" : "0";
            (*rec_)("opt(" + std::to_string(i) + ").Click " + state);
        });
        optIn.On(&OptionButton::Click, [this](int i) { (*rec_)("optIn(" + std::to_string(i) + ").Click"); });
        txt.On(&TextBox::Change, [this] { (*rec_)("txt.Change " + ToUtf8(txt->Text())); });
        txt.On(&TextBox::KeyDown,
               [this](int16_t& code, int16_t) { (*rec_)("txt.KeyDown(" + std::to_string(code) + ")"); });
        txt.On(&TextBox::KeyPress, [this](int16_t& ascii) { (*rec_)("txt.KeyPress(" + std::to_string(ascii) + ")"); });
        cmd.On(&CommandButton::Click, [this](int i) { (*rec_)("cmd(" + std::to_string(i) + ").Click"); });
    }
    Ctl<CheckBox> chkA{this, u"chkA"};
    Ctl<CheckBox> chkB{this, u"chkB"};
    ControlArray<OptionButton> opt{this, u"opt"};
    ControlArray<OptionButton> optIn{this, u"optIn"};
    Ctl<TextBox> txt{this, u"txt"};
    ControlArray<CommandButton> cmd{this, u"cmd"};
    bool nestB = false;
};

struct Fixture : ::testing::Test {
    Recorder rec;
    std::shared_ptr<TestForm> f = New<TestForm>(&rec);
    void SetUp() override {
        f->Show();
        rec.Take();
    }
    void TearDown() override {
        f->Unload();
        DoEvents();
    }
};

}  // namespace

TEST_F(Fixture, DesignValuesRaiseNoEventsAndSettingValueRaisesOneClick) {
    EXPECT_EQ(f->chkB->Value(), 1);
    f->chkA->Value(1);
    f->chkA->Value(1);  // unchanged: no Click
    EXPECT_EQ(rec.Take(), (Log{"chkA.Click(1)", "chkA.Click end"}));
    f->nestB = true;
    f->chkA->Value(0);
    EXPECT_EQ(rec.Take(), (Log{"chkA.Click(0)", "chkB.Click(0)", "chkA.Click end"}));
    EXPECT_FALSE(Trap([&] { f->chkA->Value(3); }));
    EXPECT_EQ(Err().Number, 380);
}

TEST_F(Fixture, OptionGroupReleasesTheOthersInItsContainerOnly) {
    f->opt(2).Value(true);
    EXPECT_EQ(rec.Take(), Log{"opt(2).Click 001"});  // the others are released before the Click
    f->opt(2).Value(true);                           // already set: no Click
    EXPECT_TRUE(rec.Take().empty());
    EXPECT_TRUE(f->optIn(0).Value());  // the frame's group is its own
    f->optIn(1).Value(true);
    EXPECT_EQ(rec.Take(), Log{"optIn(1).Click"});
    EXPECT_TRUE(f->opt(2).Value());
    EXPECT_FALSE(f->optIn(0).Value());
    // The user's click goes the same way.
    static_cast<QAbstractButton*>(f->opt(0).Widget())->click();
    EXPECT_EQ(rec.Take(), Log{"opt(0).Click 100"});
}

TEST_F(Fixture, TextFromCodeRaisesChangeOnce) {
    f->txt->Text(u"one");
    f->txt->Text(u"one");
    EXPECT_EQ(rec.Take(), Log{"txt.Change one"});
}

TEST_F(Fixture, KeyPreviewSeesKeysFirstAndMayDiscardThem) {
    QWidget* w = f->txt->Widget();
    auto press = [&](int key, const QString& text) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(w, &down);
    };
    f->txt->Text(u"");
    rec.Take();
    press(Qt::Key_A, "a");
    EXPECT_EQ(rec.Take(), (Log{"frmTest.Form.KeyDown(65)", "txt.KeyDown(65)", "frmTest.Form.KeyPress(97)",
                               "txt.KeyPress(97)", "txt.Change a"}));
    press(Qt::Key_V, "v");  // the form's KeyPress discards it
    EXPECT_EQ(rec.Take(), (Log{"frmTest.Form.KeyDown(86)", "txt.KeyDown(86)", "frmTest.Form.KeyPress(118)"}));
    f->discardKey = 66;
    press(Qt::Key_B, "b");  // the form's KeyDown discards it: no key press either
    EXPECT_EQ(rec.Take(), (Log{"frmTest.Form.KeyDown(66)"}));
    EXPECT_EQ(f->txt->Text(), u"a");
    f->KeyPreview(false);
    press(Qt::Key_C, "c");
    EXPECT_EQ(rec.Take(), (Log{"txt.KeyDown(67)", "txt.KeyPress(99)", "txt.Change ac"}));
}

TEST_F(Fixture, ControlArraysWithGapsLoadAndUnloadElements) {
    EXPECT_EQ(f->cmd.Indexes(), (std::vector<int>{0, 2}));
    EXPECT_FALSE(f->cmd.Exists(1));
    EXPECT_EQ(f->cmd.LBound(), 0);
    EXPECT_EQ(f->cmd.UBound(), 2);
    f->cmd(0).Move(200, 300);
    CommandButton& c5 = f->cmd.Load(5);
    EXPECT_FALSE(c5.Visible());  // new elements start hidden
    EXPECT_EQ(c5.Left(), 200);   // ... where the lowest element is
    EXPECT_EQ(c5.Tag(), u"t");
    EXPECT_EQ(c5.Caption(), u"0");
    EXPECT_EQ(c5.Index(), 5);
    c5.Value(true);
    f->cmd(2).Value(true);
    EXPECT_EQ(rec.Take(), (Log{"cmd(5).Click", "cmd(2).Click"}));  // one handler, the index first

    struct Case {
        std::function<void()> f;
        long number;
    } cases[] = {
        {[&] { f->cmd.Load(2); }, 360},  // already loaded
        {[&] { f->cmd.Unload(0); }, 362},  // a design-time element
        {[&] { f->cmd.Unload(7); }, 340},  // no such element
        {[&] { f->cmd(1); }, 340},
        {[&] { f->GetControl(u"nothing"); }, 340},
        {[&] { f->Get<TextBox>(u"chkA"); }, 13},
    };
    for (auto& c : cases) {
        EXPECT_FALSE(Trap(c.f));
        EXPECT_EQ(Err().Number, c.number);
    }
    f->cmd.Unload(5);
    EXPECT_EQ(f->cmd.Indexes(), (std::vector<int>{0, 2}));
    EXPECT_FALSE(f->cmd.Exists(5));
    // Names in any case.
    EXPECT_EQ(&f->GetControl(u"CMD", 2), static_cast<Control*>(&f->cmd(2)));
    f->cmd.Load(5).Value(true);  // a reloaded element is wired again
    EXPECT_EQ(rec.Take(), Log{"cmd(5).Click"});
    // The form unloaded and loaded again holds its design's elements only.
    f->Unload();
    EXPECT_EQ(f->cmd.Indexes(), (std::vector<int>{0, 2}));
    EXPECT_EQ(f->GetControl(u"cmd", 2).Index(), 2);
}

// A reference made only to add a handler (a temporary) goes before its form:
// the handler stays on the elements there were, later loads wire the form's own.
TEST_F(Fixture, AShortLivedReferenceLeavesItsHandlersAndLaterLoadsWork) {
    ControlArray<CommandButton>(f.get(), u"cmd").On(&CommandButton::Click, [&](int i) {
        rec("added cmd(" + std::to_string(i) + ").Click");
    });
    f->cmd.Load(5).Value(true);
    f->cmd(0).Value(true);
    EXPECT_EQ(rec.Take(), (Log{"cmd(5).Click", "cmd(0).Click", "added cmd(0).Click"}));
}

TEST_F(Fixture, ControlsKeepTwipsAndConvertByTheContainersScale) {
    EXPECT_EQ(Screen().TwipsPerPixelX(), 15);  // the offscreen screen is 96 dpi
    CheckBox& a = *f->chkA;
    a.Move(100, 100, 1500, 300);
    EXPECT_EQ(a.Left(), 100);  // whole twips kept, though 100 twips is 6.67 pixels
    EXPECT_EQ(a.Widget()->x(), 7);
    a.Left(97.5f);
    EXPECT_EQ(a.Left(), 98);  // whole twips, half to even
    f->ScaleMode(vbPixels);
    EXPECT_EQ(a.Width(), 100);
    a.Move(10, 20);
    EXPECT_EQ(a.LeftTwips(), 150);
    EXPECT_EQ(a.Widget()->pos(), QPoint(10, 20));
    EXPECT_NEAR(f->ScaleWidth(), 400, 0.5);
    f->ScaleMode(vbTwips);
    EXPECT_EQ(a.Left(), 150);
}

// The 3-D buttons a dialog's design marks Default and Cancel answer Enter and
// Esc from a text box; a 3-D button with the focus answers Enter itself. The
// roles come back with the controls when the form is loaded again.
TEST(DialogButtons, EnterAndEscPressTheDesignsDefaultAndCancel3DButtons) {
    Recorder rec;
    auto dialog = New<RecordingForm>(
        &rec, FormDesign{
                  u"frmDialog",
                  4000,
                  2000,
                  {},
                  {{u"txt", &Make<TextBox>, -1, 100, 100, 2000, 300, {}},
                   {u"btn", &Make<SSCommand>, 0, 100, 600, 1200, 375, {{u"Caption", u"OK"}, {u"Default", true}}},
                   {u"btn", &Make<SSCommand>, 1, 1500, 600, 1200, 375, {{u"Caption", u"Cancel"}, {u"Cancel", true}}}}});
    for (int round = 0; round < 2; ++round) {
        dialog->Show();
        QApplication::setActiveWindow(dialog->Window());
        ControlArray<SSCommand> btn(dialog.get(), u"btn");
        btn.On(&SSCommand::Click, [&](int i) { rec("btn(" + std::to_string(i) + ").Click"); });
        EXPECT_TRUE(btn(0).Default());
        EXPECT_TRUE(btn(1).Cancel());
        auto key = [&](Control& at, int k) {
            at.Widget()->setFocus();
            QKeyEvent down(QEvent::KeyPress, k, Qt::NoModifier);
            QApplication::sendEvent(at.Widget(), &down);
        };
        Control& text = dialog->GetControl(u"txt");
        rec.Take();
        key(text, Qt::Key_Return);
        key(text, Qt::Key_Escape);
        key(btn(1), Qt::Key_Return);
        EXPECT_EQ(rec.Take(), (Log{"btn(0).Click", "btn(1).Click", "btn(1).Click"})) << "round " << round;
        dialog->Unload();
        DoEvents();
    }
}
