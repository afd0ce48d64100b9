// Form events in order: Initialize, Load, Activate/Deactivate, QueryUnload
// (cancel), Unload, Terminate; modal Show that returns on Hide; default and new
// instances and the Forms collection.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "forms_recorder.h"
#include "platform/forms/CommandButton.h"
#include "platform/forms/Label.h"
#include "platform/forms/Screen.h"
#include "platform/forms/Timer.h"
#include "platform/forms/core/Clock.h"
#include "platform/forms/core/Strings.h"

using namespace orvo::forms;
using forms_test::Recorder;
using forms_test::RecordingForm;
using Log = std::vector<std::string>;

namespace {

FormDesign plain(const char16_t* name) { return FormDesign{name, 3000, 2000, {{u"Caption", name}}, {}}; }

class FormA : public RecordingForm {
public:
    explicit FormA(Recorder* r) : RecordingForm(r, plain(u"frmA")) {}
    int publicField = 0;
};

class Dialog : public RecordingForm {
public:
    explicit Dialog(Recorder* r)
        : RecordingForm(
              r, FormDesign{u"frmDialog",
                            3000,
                            2000,
                            {{u"BorderStyle", 3}},
                            {{u"tmr", &Make<Timer>, -1, 0, 0, 0, 0, {{u"Interval", 20}, {u"Enabled", false}}},
                             {u"cmdOK", &Make<CommandButton>, -1, 120, 120, 1200, 400, {{u"Caption", u"OK"}}}}}) {
        tmr.On(&Timer::Tick, [this] {
            ++ticks;
            (*rec_)("tick");
            if (ticks == 3) Hide();
        });
    }
    Ctl<Timer> tmr{this, u"tmr"};
    Ctl<CommandButton> cmdOK{this, u"cmdOK"};
    int ticks = 0;
};

}  // namespace

TEST(FormLifecycle, EventsInOrderAndTheFormsCollection) {
    Recorder rec;
    {
        std::shared_ptr<FormA> a = New<FormA>(&rec);
        EXPECT_EQ(rec.Take(), Log{"frmA.Initialize"});
        EXPECT_FALSE(a->Loaded());
        a->Show();
        EXPECT_EQ(rec.Take(), (Log{"frmA.Load", "frmA.Activate"}));
        ASSERT_EQ(Forms().size(), 1u);
        EXPECT_EQ(Forms()[0], a.get());

        auto b = New<FormA>(&rec);
        b->Show();
        rec.Take();
        a->SetFocus();
        EXPECT_EQ(rec.Take(), (Log{"frmA.Deactivate", "frmA.Activate"}));  // b deactivates, a activates
        EXPECT_EQ(Forms().size(), 2u);

        a->cancelQuery = 1;
        EXPECT_FALSE(a->Unload());
        EXPECT_TRUE(a->Loaded());
        a->cancelQuery = 0;
        a->cancelUnload = 1;
        EXPECT_FALSE(a->Unload());
        a->cancelUnload = 0;
        EXPECT_EQ(rec.Take(), (Log{"frmA.QueryUnload(1)", "frmA.QueryUnload(1)", "frmA.Unload"}));
        a->publicField = 7;
        EXPECT_TRUE(a->Unload());
        EXPECT_EQ(rec.Take(), (Log{"frmA.QueryUnload(1)", "frmA.Unload"}));
        EXPECT_FALSE(a->Loaded());
        EXPECT_EQ(a->publicField, 7);  // a field is readable after Unload
        EXPECT_EQ(Forms().size(), 1u);
        b->Unload();
        DoEvents();
        rec.Take();
    }
    DoEvents();  // the runtime lets go of unloaded forms on the next turn
    EXPECT_EQ(rec.Take(), (Log{"frmA.Terminate", "frmA.Terminate"}));
}

TEST(FormLifecycle, ShownFormLivesWhileLoadedThenTerminates) {
    Recorder rec;
    New<FormA>(&rec)->Show();  // the maker lets go at once
    DoEvents();
    ASSERT_EQ(Forms().size(), 1u);
    rec.Take();
    Forms()[0]->Unload();
    DoEvents();
    EXPECT_EQ(rec.Take(), (Log{"frmA.QueryUnload(1)", "frmA.Unload", "frmA.Terminate"}));
    EXPECT_TRUE(Forms().empty());
}

TEST(FormLifecycle, ModalShowReturnsAfterHideWithTimersTicking) {
    Recorder rec;
    auto owner = New<FormA>(&rec);
    owner->Show();
    auto dlg = New<Dialog>(&rec);
    dlg->Load();
    dlg->tmr->Enabled(true);
    rec.Take();
    dlg->Show(vbModal, owner.get());  // the timer hides it from inside the modal loop
    Log log = rec.Take();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "frmA.Deactivate");
    EXPECT_EQ(log[1], "frmDialog.Activate");
    EXPECT_EQ(std::count(log.begin(), log.end(), "tick"), 3);
    EXPECT_EQ(log[log.size() - 2], "frmDialog.Deactivate");
    EXPECT_EQ(log.back(), "frmA.Activate");  // the form below is active again
    EXPECT_TRUE(dlg->Loaded());
    EXPECT_FALSE(dlg->Visible());
    EXPECT_TRUE(owner->Window() && owner->Enabled());

    // Unload ends a modal loop too, and the owner is disabled while it runs.
    bool ownerEnabledDuring = true;
    QTimer::singleShot(10, [&] {
        ownerEnabledDuring = owner->Window()->isEnabled();
        dlg->Unload();
    });
    dlg->Show(vbModal, owner.get());
    EXPECT_FALSE(ownerEnabledDuring);
    EXPECT_FALSE(dlg->Loaded());
    EXPECT_TRUE(owner->Window()->isEnabled());
    owner->Unload();
    DoEvents();
}

// The owner's window is disabled while the dialog runs; the dialog, a child
// window of it, still takes the mouse and the keys. A nested dialog too.
TEST(FormLifecycle, AModalFormOverItsDisabledOwnerTakesInput) {
    Recorder rec;
    auto owner = New<FormA>(&rec);
    owner->Show();
    auto dlg = New<Dialog>(&rec);
    auto inner = New<Dialog>(&rec);
    int clicks = 0, innerClicks = 0;
    dlg->cmdOK.On(&CommandButton::Click, [&] { ++clicks; });
    inner->cmdOK.On(&CommandButton::Click, [&] { ++innerClicks; });
    const auto click = [](CommandButton& b) {
        QWidget* w = b.Widget();
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(t, QPointF(5, 5), QPointF(w->mapToGlobal(QPoint(5, 5))), Qt::LeftButton,
                          t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &e);
        }
    };
    bool ownerEnabled = true, dlgEnabled = false, dlgEnabledUnder = true, innerEnabled = false;
    QTimer::singleShot(10, [&] {
        ownerEnabled = owner->Window()->isEnabled();
        dlgEnabled = dlg->Window()->isEnabled() && dlg->cmdOK->Widget()->isEnabled();
        click(*dlg->cmdOK);
        QTimer::singleShot(10, [&] {
            dlgEnabledUnder = dlg->Window()->isEnabled();
            innerEnabled = inner->Window()->isEnabled() && inner->cmdOK->Widget()->isEnabled();
            click(*inner->cmdOK);
            inner->Unload();
        });
        inner->Show(vbModal, dlg.get());
        dlg->Unload();
    });
    dlg->Show(vbModal, owner.get());
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(dlgEnabled);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(dlgEnabledUnder);
    EXPECT_TRUE(innerEnabled);
    EXPECT_EQ(innerClicks, 1);
    EXPECT_TRUE(owner->Window()->isEnabled());
    owner->Unload();
    DoEvents();
}

TEST(FormLifecycle, TimerTicksInsideAModalFormOnTestTime) {
    Recorder rec;
    auto owner = New<FormA>(&rec);
    owner->Show();
    auto dlg = New<Dialog>(&rec);
    dlg->Load();
    dlg->tmr->Interval(100);
    dlg->tmr->Enabled(true);  // on real time until test time takes it over
    const Date start = DateSerial(2026, 1, 1) + TimeSerial(8, 0, 0);
    UseTestTime(start);
    rec.Take();
    struct Step {
        long advance;
        int ticks;
    };
    std::vector<int> ticksSeen;
    bool modal = false;
    // Runs on the modal loop: each step moves test time and sees the ticks that fell due.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            modal = dlg->Visible() && !owner->Window()->isEnabled();
            for (Step s : {Step{99, 0}, Step{1, 1}, Step{150, 2}, Step{49, 2}, Step{1, 3}}) {
                AdvanceTime(s.advance);
                ticksSeen.push_back(dlg->ticks);
                if (dlg->ticks != s.ticks) ADD_FAILURE() << "after +" << s.advance << " ms: " << dlg->ticks << " ticks";
            }
        },
        Qt::QueuedConnection);
    dlg->Show(vbModal, owner.get());  // the third tick hides it, which ends the modal loop
    EXPECT_TRUE(modal);
    EXPECT_EQ(ticksSeen, (std::vector<int>{0, 1, 2, 2, 3}));
    EXPECT_FALSE(dlg->Visible());
    Log log = rec.Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "tick"), 3);
    EXPECT_EQ(Now(), start);  // 300 ms on: still the same whole second
    AdvanceTime(700);
    EXPECT_EQ(Now(), start + TimeSerial(0, 0, 1));
    EXPECT_EQ(dlg->ticks, 10);  // still enabled: it goes on ticking on test time
    UseRealTime();
    dlg->Unload();
    owner->Unload();
    DoEvents();
}

TEST(FormLifecycle, SizeSetBeforeShowIsTheOuterSizeAfterShow) {
    Recorder rec;
    auto sizable = New<FormA>(&rec);
    auto fixed = New<Dialog>(&rec);  // a fixed dialog frame
    for (Form* f : {static_cast<Form*>(sizable.get()), static_cast<Form*>(fixed.get())}) {
        f->Load();
        f->Width(5400);
        f->Height(3900);
        EXPECT_EQ(f->Width(), 5400) << ToUtf8(f->Name());
        const float scaleWidthBefore = f->ScaleWidth();  // form code lays out on it before Show
        f->Show();
        QWidget* w = f->Window();
        EXPECT_EQ(f->Width(), 5400) << ToUtf8(f->Name());
        EXPECT_EQ(f->Height(), 3900) << ToUtf8(f->Name());
        // The frame is taken from the client, not added to the window.
        const int frameWidth = w->frameGeometry().width() - w->geometry().width();
        EXPECT_EQ(f->ScaleWidth(), 5400 - PixelsToTwipsX(frameWidth)) << ToUtf8(f->Name());
        EXPECT_EQ(f->ScaleWidth(), scaleWidthBefore) << ToUtf8(f->Name());
        f->Move(kKeep, kKeep, 6000, 4500);  // once shown, the same rule
        EXPECT_EQ(f->Width(), 6000) << ToUtf8(f->Name());
        EXPECT_EQ(f->Height(), 4500) << ToUtf8(f->Name());
        f->Unload();
    }
    DoEvents();
}

TEST(FormLifecycle, ModalShowOfAVisibleFormIsError400) {
    Recorder rec;
    auto a = New<FormA>(&rec);
    a->Show();
    EXPECT_FALSE(Trap([&] { a->Show(vbModal); }));
    EXPECT_EQ(Err().Number, 400);
    a->Unload();
    DoEvents();
}

TEST(FormLifecycle, DefaultInstanceAndTouchingAControlLoads) {
    Recorder rec;
    struct Def : FormA {
        Def() : FormA(recorder()) {}
        static Recorder* recorder() {
            static Recorder r;
            return &r;
        }
    };
    Def& d = Default<Def>();
    EXPECT_EQ(&d, &Default<Def>());
    d.publicField = 3;
    d.Show();
    d.Unload();
    EXPECT_EQ(Default<Def>().publicField, 3);  // the default instance stays after Unload
    ReleaseDefault<Def>();
    DoEvents();
    EXPECT_EQ(Default<Def>().publicField, 0);  // a fresh one
    ReleaseDefault<Def>();

    auto dlg = New<Dialog>(&rec);
    EXPECT_FALSE(dlg->Loaded());
    EXPECT_EQ(dlg->cmdOK->Caption(), u"OK");  // the first touch loads the form
    EXPECT_TRUE(dlg->Loaded());
    dlg->Unload();
    DoEvents();
}

// A form prepared ahead (its native window too) raises no Load and is no
// loaded form until Load, which then uses the controls already made; an
// unloaded form loads fresh controls, and a prepared form never loaded goes
// without Load or Unload.
TEST(FormLifecycle, PreparedFormLoadsOnItsControlsMadeBefore) {
    Recorder rec;
    {
        auto dlg = New<Dialog>(&rec);
        rec.Take();
        dlg->Prepare();
        EXPECT_TRUE(rec.Take().empty());
        EXPECT_TRUE(dlg->Prepared());
        EXPECT_FALSE(dlg->Loaded());
        EXPECT_TRUE(Forms().empty());
        EXPECT_FALSE(dlg->Visible());
        ASSERT_NE(dlg->Find(u"cmdOK"), nullptr);
        Control* made = dlg->Find(u"cmdOK");
        QWidget* window = dlg->Window();
        dlg->PrepareShow();  // its native window made as well: still hidden, nothing raised
        EXPECT_TRUE(window->testAttribute(Qt::WA_WState_Created));
        EXPECT_FALSE(dlg->Visible());
        EXPECT_TRUE(rec.Take().empty());

        dlg->Show();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(rec.Take(), (Log{"frmDialog.Load", "frmDialog.Activate"}));
        EXPECT_FALSE(dlg->Prepared());
        EXPECT_EQ(dlg->Find(u"cmdOK"), made);
        EXPECT_EQ(dlg->Window(), window);
        EXPECT_EQ(dlg->cmdOK->Caption(), u"OK");  // the control reference reaches the control made ahead
        ASSERT_EQ(Forms().size(), 1u);
        dlg->Prepare();  // loaded: nothing to do
        EXPECT_FALSE(dlg->Prepared());

        dlg->Unload();
        dlg->Load();  // a reload makes its controls anew
        EXPECT_NE(dlg->Window(), window);
        EXPECT_EQ(dlg->cmdOK->Caption(), u"OK");
        dlg->Unload();
        rec.Take();

        auto spare = New<FormA>(&rec);
        spare->Prepare();
    }
    DoEvents();
    EXPECT_EQ(rec.Take(), (Log{"frmA.Initialize", "frmA.Terminate", "frmDialog.Terminate"}));
    EXPECT_TRUE(Forms().empty());
}

TEST(FormLifecycle, CloseBoxAsksWithControlMenuMode) {
    Recorder rec;
    auto a = New<FormA>(&rec);
    a->Show();
    rec.Take();
    a->cancelQuery = 1;
    a->Window()->close();
    EXPECT_TRUE(a->Loaded());
    a->cancelQuery = 0;
    a->Window()->close();
    EXPECT_FALSE(a->Loaded());
    EXPECT_EQ(rec.Take(), (Log{"frmA.QueryUnload(0)", "frmA.QueryUnload(0)", "frmA.Unload"}));
    DoEvents();
}

TEST(FormLifecycle, AnErrorInAHandlerIsReportedAndTheRaiserGoesOn) {
    std::vector<long> reported;
    SetUnhandledErrorReporter([&](const RuntimeError& e) { reported.push_back(e.Number()); });
    Event<int> changed;
    int after = 0;
    changed += [](int) { Raise(9); };
    changed += [&](int v) { after = v; };
    changed(5);
    EXPECT_EQ(reported, std::vector<long>{9});
    EXPECT_EQ(after, 5);  // the next handler still ran
    EXPECT_EQ(Err().Number, 9);
    SetUnhandledErrorReporter(nullptr);
}

namespace {

// A label that counts the instances alive: when a form's controls go is seen.
class CountedLabel : public Label {
public:
    CountedLabel() { ++alive; }
    ~CountedLabel() override { --alive; }
    static inline int alive = 0;
};

class SelfClosing : public RecordingForm {
public:
    explicit SelfClosing(Recorder* r)
        : RecordingForm(
              r, FormDesign{u"frmSelf",
                            3000,
                            2000,
                            {},
                            {{u"lbl", &Make<CountedLabel>, -1, 0, 0, 900, 300, {{u"Caption", u"x"}}},
                             {u"tmr", &Make<Timer>, -1, 0, 0, 0, 0, {{u"Interval", 10}, {u"Enabled", true}}},
                             {u"cmd", &Make<CommandButton>, -1, 120, 600, 1200, 400, {{u"Caption", u"Close"}}}}}) {
        tmr.On(&Timer::Tick, [this] { ++ticks; });
    }
    Ctl<CountedLabel> lbl{this, u"lbl"};
    Ctl<Timer> tmr{this, u"tmr"};
    Ctl<CommandButton> cmd{this, u"cmd"};
    int ticks = 0;
};

}  // namespace

// A handler that unloads its own form (an Exit button) goes on in controls
// that are still there; they go once the handler has returned.
TEST(FormLifecycle, AFormUnloadedByItsOwnHandlerKeepsItsControlsUntilTheHandlerReturns) {
    Recorder rec;
    auto f = New<SelfClosing>(&rec);
    f->Show();
    CountedLabel& label = *f->lbl;
    ASSERT_EQ(CountedLabel::alive, 1);
    int aliveInHandler = -1;
    String captionInHandler;
    f->cmd->Click += [&] {
        f->Unload();
        aliveInHandler = CountedLabel::alive;
        captionInHandler = label.Caption();  // the handler still holds it
    };
    f->cmd->Click();
    EXPECT_FALSE(f->Loaded());
    EXPECT_EQ(aliveInHandler, 1);
    EXPECT_EQ(captionInHandler, u"x");
    DoEvents();
    EXPECT_EQ(CountedLabel::alive, 0);
    EXPECT_FALSE(f->Loaded());  // nothing loaded it again
}

// A form unloaded while a handler of it waits in a modal box (the main window
// closed under an error box): its controls stay until the box is answered and
// the handler has returned, its timers stop at once, and nothing loads it again.
TEST(FormLifecycle, AFormUnloadedUnderAModalBoxIsTornDownAfterTheHandler) {
    Recorder rec;
    auto f = New<SelfClosing>(&rec);
    f->Show();
    auto box = New<Dialog>(&rec);
    int ticksAtUnload = -1, ticksAfterBox = -1, aliveAfterBox = -1;
    f->cmd->Click += [&] {
        QTimer::singleShot(30, [&] {
            f->Unload();
            ticksAtUnload = f->ticks;
            QTimer::singleShot(80, [&] { box->Hide(); });
        });
        box->Show(vbModal);
        ticksAfterBox = f->ticks;
        aliveAfterBox = CountedLabel::alive;
    };
    f->cmd->Click();
    EXPECT_FALSE(f->Loaded());
    EXPECT_GE(ticksAtUnload, 0);
    EXPECT_EQ(ticksAfterBox, ticksAtUnload);  // no tick after the unload
    EXPECT_EQ(aliveAfterBox, 1);
    DoEvents();
    EXPECT_EQ(CountedLabel::alive, 0);
    box->Unload();
    DoEvents();
}

namespace {

class KeyCounting : public Form {
public:
    KeyCounting() : Form(plain(u"frmKeys")) {}
    int keys = 0, mouse = 0;

protected:
    void Form_KeyDown(int16_t&, int16_t) override { ++keys; }
    void Form_KeyUp(int16_t&, int16_t) override { ++keys; }
    void Form_KeyPress(int16_t&) override { ++keys; }
    void Form_MouseDown(int16_t, int16_t, float, float) override { ++mouse; }
};

}  // namespace

// The window of an unloaded form goes later, from the event loop: a key
// released on it meanwhile (the Esc whose press closed the form) or a click
// reaches no form, whether the form still lives or not.
TEST(FormLifecycle, InputOnTheWindowOfAnUnloadedFormReachesNoForm) {
    auto f = New<KeyCounting>();
    f->Show();
    QPointer<QWidget> client = f->ClientWidget();
    ASSERT_TRUE(client);
    const auto input = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(client, &press);
        QCoreApplication::sendEvent(client, &release);
        QCoreApplication::sendEvent(client, &click);
    };
    input();
    EXPECT_EQ(f->keys, 3);  // down, press, up: the bare form previews its keys
    EXPECT_EQ(f->mouse, 1);
    f->Unload();
    ASSERT_TRUE(client) << "the window is deleted from the event loop";
    input();
    EXPECT_EQ(f->keys, 3);
    EXPECT_EQ(f->mouse, 1);
    // The last holder lets go before the window is deleted.
    f.reset();
    DoEvents();
    if (client) input();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(client);
}
