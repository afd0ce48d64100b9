// A careless user on the demo CD: after the exam and the viewer are opened as
// the walk opens them, a seeded generator sends random input to whatever is
// on show (clicks on the open forms' controls, keys to forms and cells, mouse
// presses, drags, double clicks and the wheel on the imaging cells, resizes to
// any size, full screen, the localizer window, closing and reopening the
// viewer and the exam). The viewer's dialogs are opened on purpose as the user
// opens them (menu items, right clicks on tool buttons, a calibration line),
// and the controls of the dialogs and of the user's windows are filled at
// random: text typed or pasted (empty, huge, negative, no number), keys to
// combos, lists, sliders and scroll bars, clicks on the rest. Popup menus get
// a random item, dialogs then OK, Cancel, Enter, Esc or their close box, the
// save dialog a name inside the test's folder; nothing is handed to the
// desktop. The program must survive, keep its main windows, and leave nothing
// behind once everything is closed; the same on each damaged CD of the
// damaged-CD tests. ORVO_MONKEY_SEED and ORVO_MONKEY_ACTIONS (on the damaged
// CDs ORVO_MONKEY_DAMAGED_ACTIONS, ORVO_MONKEY_CD for one of them) set the
// run, ORVO_MONKEY_DIALOGS and ORVO_MONKEY_PARTS the percent of actions that
// open a dialog and that fill a control; ORVO_MONKEY_TRACE=1 prints each
// action so that a failure can be replayed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPixmapCache>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <regex>
#include <thread>

#include "e2e_support.h"
#include "E2eWindows.h"
#include "WalkSteps.h"
#include "orvoview/controls/OutlookLayout.h"
#include "orvoview/controls/VAlbum.h"
#include "orvoview/controls/VOutlook.h"
#include "orvoview/core/frmUnvisible.h"
#include "orvoview/core/mdlSettings.h"
#include "orvoview/cd/CdFileOpener.h"
#include "orvoview/viewer/form/clsMeasures.h"
#include "orvoview/viewer/form/frmScout.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/Menu.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/SSCommand.h"
#include "platform/forms/SSRibbon.h"
#include "platform/win32/gdi_objects.h"
#include "platform/win32/sanitizer.h"
#include "platform/win32/winreg.h"
#include "tools/fixtures/SmallFiles.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using orvo::forms::Control;
using orvo::forms::Form;
using orvo::forms::OleControl;
using orvoview::frmExam;
using orvoview::frmMain;
using orvoview::frmPatient;
using orvoview::viewer::frmFullScreen;
using orvoview::viewer::frmScout;
using orvoview::viewer::frmViewer;
using walk::Program;
using walk::Walk;

long EnvNumber(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

// What the exam window hands to the desktop (reports, media) stays here.
class QuietDesktop : public orvoview::DesktopHandler {
public:
    bool OpenLocalFile(const orvoview::String&) override { return true; }
};

// The forms a user works in; any other loaded form is a dialog to answer.
bool MainKind(Form* f) {
    return dynamic_cast<frmMain*>(f) || dynamic_cast<frmPatient*>(f) || dynamic_cast<frmExam*>(f) ||
           dynamic_cast<frmViewer*>(f) || dynamic_cast<frmFullScreen*>(f) || dynamic_cast<frmScout*>(f) ||
           dynamic_cast<orvoview::frmUnvisible*>(f);
}
bool Loaded(Form* f) {
    for (Form* g : orvo::forms::Forms())
        if (g == f) return f->Loaded();
    return false;
}
bool OnShow(Form* f) { return f && f->Loaded() && f->Window() && f->Window()->isVisible(); }
bool OnShow(Control* c) {
    QWidget* w = c->Widget();
    return c->Visible() && c->Enabled() && w && w->isVisible() && w->isEnabled() && w->width() > 0 && w->height() > 0;
}
frmExam* OpenExam() {
    auto& exam = orvo::forms::DefaultInstance<frmExam>();
    return exam && exam->Loaded() ? exam.get() : nullptr;
}

// The deepest widget at a point of w, and the point in its coordinates.
std::pair<QWidget*, QPoint> DeepestAt(QWidget* w, QPoint at) {
    QWidget* child = w->childAt(at);
    if (!child) return {w, at};
    return {child, child->mapFrom(w, at)};
}

void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers mods) {
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, mods);
    QCoreApplication::sendEvent(w, &e);
}
void SendKey(QWidget* w, int key, Qt::KeyboardModifiers mods, const QString& text) {
    QPointer<QWidget> target(w);
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(target, &press);
    if (!target) return;
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(target, &release);
}

// A sanitized build runs the pixel loops some 30 times slower: there one slider
// step of the unsharp mask on an image resampled to 6743 x 6743 takes 5 s.
constexpr int kStuckSeconds = orvo::kAddressSanitizer ? 300 : 60;

// Fails the run with its last actions when one action does not come back.
class Watchdog {
public:
    explicit Watchdog(std::function<void()> report) : report_(std::move(report)), thread_([this] { Run(); }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    void Beat() { beats_.fetch_add(1); }

private:
    void Run() {
        long last = -1;
        std::unique_lock<std::mutex> lock(m_);
        while (!cv_.wait_for(lock, std::chrono::seconds(kStuckSeconds), [this] { return stop_; })) {
            const long now = beats_.load();
            if (now == last) {
                report_();
                std::fprintf(stderr, "monkey: an action has not returned in %d s\n", kStuckSeconds);
                std::abort();
            }
            last = now;
        }
    }
    std::function<void()> report_;
    std::atomic<long> beats_{0};
    std::mutex m_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::thread thread_;
};

class RandomUser {
public:
    RandomUser(Program& program, const fs::path& exports, uint32_t seed)
        : p_(program), exports_(exports), rng_(seed), dialogRng_(seed ^ 0x9e3779b9u) {}

    // The last actions, oldest first.
    std::string Recent() const {
        std::string out;
        for (const std::string& s : recent_) out += "  " + s + "\n";
        return out;
    }
    const std::map<std::string, int>& Counts() const { return counts_; }
    // Percent of actions that open a dialog on purpose, and that fill a control of a user's window.
    void Weights(int dialogs, int parts) { dialogWeight_ = dialogs, partsWeight_ = parts; }

    void Act(long n) {
        step_ = n;
        if (frmExam* exam = OpenExam()) exam->UseDesktop(&desktop_);
        const int pick = Between(0, 99);
        if (Chance(dialogWeight_)) {
            OpenDialog();
            return Settle(2);
        }
        if (Chance(partsWeight_)) {
            FillPart();
            return Settle(2);
        }
        if (pick < 28) ClickControl(false);
        else if (pick < 32) ClickControl(true);
        else if (pick < 52) CellMouse();
        else if (pick < 62) KeyToCell();
        else if (pick < 72) KeyToForm();
        else if (pick < 77) Resize();
        else if (pick < 81) FullScreen();
        else if (pick < 84) Localizer();
        else if (pick < 90) Viewer();
        else if (pick < 93) Exam();
        else if (pick < 96) CloseSomething();
        else ClickSideBar();
        Settle(2);
    }

    // A tick of the answer timer: popups and dialogs get an answer or a close.
    // The answer runs from a timer of its own: what it opens (a dialog from a
    // menu item) is then answered by the next ticks.
    void Answer() {
        if (pending_) return;
        pending_ = true;
        QTimer::singleShot(0, [this] {
            pending_ = false;
            AnswerNow();
        });
    }

private:
    void AnswerNow() {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            if (auto* menu = qobject_cast<QMenu*>(popup)) return AnswerMenu(*menu);
            Note("answer: close popup " + std::string(popup->metaObject()->className()));
            popup->close();
            return;
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            if (auto* d = qobject_cast<QFileDialog*>(w)) return AnswerFile(*d);
            if (auto* d = qobject_cast<QMessageBox*>(w)) return Note("answer: message box"), d->reject();
            if (auto* d = qobject_cast<QColorDialog*>(w))
                return Note("answer: colour"), Coin(2) ? d->accept() : d->reject();
            if (auto* d = qobject_cast<QFontDialog*>(w))
                return Note("answer: font"), Coin(2) ? d->accept() : d->reject();
        }
        for (Form* f : orvo::forms::Forms()) {
            if (MainKind(f) || !OnShow(f)) continue;
            AnswerForm(f);
            return;
        }
    }

    int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool Chance(int percent) { return Between(0, 99) < percent; }
    bool Coin(int n) { return std::uniform_int_distribution<int>(0, n - 1)(dialogRng_) == 0; }
    template <typename T>
    T& Any(std::vector<T>& v) {
        return v[size_t(Between(0, int(v.size()) - 1))];
    }

    void Note(const std::string& what) {
        const std::string line = "#" + std::to_string(step_) + " " + what;
        recent_.push_back(line);
        if (recent_.size() > 30) recent_.pop_front();
        ++counts_[what.substr(0, what.find(':'))];
        if (EnvNumber("ORVO_MONKEY_TRACE", 0)) std::cout << "monkey " << line << std::endl;
    }
    static std::string Describe(Control& c) {
        std::string s = orvo::forms::ToUtf8(c.Parent().Name()) + "." + orvo::forms::ToUtf8(c.Name());
        if (c.Index() >= 0) s += "(" + std::to_string(c.Index()) + ")";
        return s;
    }

    std::vector<Form*> Shown(bool userForms) {
        std::vector<Form*> out;
        for (Form* f : orvo::forms::Forms())
            if (OnShow(f) && (!userForms || MainKind(f)) && !dynamic_cast<orvoview::frmUnvisible*>(f)) out.push_back(f);
        return out;
    }
    // The user's windows on show but those of one kind.
    template <class Skip>
    std::vector<Form*> ShownBut() {
        std::vector<Form*> out;
        for (Form* f : Shown(true))
            if (!dynamic_cast<Skip*>(f)) out.push_back(f);
        return out;
    }
    // The controls on show of the forms given; the main window's side bar aside (its Exit ends the program).
    static std::vector<Control*> ControlsOf(const std::vector<Form*>& forms) {
        std::vector<Control*> out;
        for (Form* f : forms)
            for (Control* c : f->Controls())
                if (c->TypeName() != u"Menu" && !dynamic_cast<orvoview::VOutlook*>(c) && OnShow(c)) out.push_back(c);
        return out;
    }
    std::vector<OleControl*> Cells() {
        std::vector<OleControl*> out;
        for (Control* c : ControlsOf(Shown(true)))
            if (auto* o = dynamic_cast<OleControl*>(c);
                o && o->ControlWindow() && orvo::ClientWidgetOf(o->ControlWindow()))
                out.push_back(o);
        if (frmExam* exam = OpenExam(); exam && OnShow(exam))
            for (int i = 1; i <= 40; ++i)
                if (OleControl* t = exam->VAlbum1->vImg(i); t && OnShow(t) && t->ControlWindow()) out.push_back(t);
        return out;
    }

    Qt::KeyboardModifiers Mods() {
        const int r = Between(0, 99);
        return r < 70   ? Qt::NoModifier
               : r < 85 ? Qt::ShiftModifier
               : r < 95 ? Qt::ControlModifier
                        : Qt::ShiftModifier | Qt::ControlModifier;
    }
    std::pair<int, QString> RandomKey(Qt::KeyboardModifiers mods) {
        static const int keys[] = {Qt::Key_Left,     Qt::Key_Right,     Qt::Key_Up,     Qt::Key_Down,   Qt::Key_PageUp,
                                   Qt::Key_PageDown, Qt::Key_Home,      Qt::Key_End,    Qt::Key_Plus,   Qt::Key_Minus,
                                   Qt::Key_Escape,   Qt::Key_Return,    Qt::Key_Enter,  Qt::Key_Delete, Qt::Key_Space,
                                   Qt::Key_Tab,      Qt::Key_Backspace, Qt::Key_Insert, Qt::Key_F1,     Qt::Key_F2,
                                   Qt::Key_F5,       Qt::Key_F11};
        if (Chance(30)) {
            const int letter = Between(0, 35);
            if (letter >= 26) return {Qt::Key_0 + letter - 26, QString(QChar('0' + letter - 26))};
            const QChar ch('a' + letter);
            return {Qt::Key_A + letter, (mods & Qt::ShiftModifier) ? QString(ch.toUpper()) : QString(ch)};
        }
        const int key = keys[Between(0, int(std::size(keys)) - 1)];
        QString text;
        if (key == Qt::Key_Plus) text = "+";
        else if (key == Qt::Key_Minus) text = "-";
        else if (key == Qt::Key_Space) text = " ";
        else if (key == Qt::Key_Return || key == Qt::Key_Enter) text = "\r";
        else if (key == Qt::Key_Escape) text = QString(QChar(27));
        return {key, text};
    }
    static std::string KeyName(int key, Qt::KeyboardModifiers mods) {
        std::string s = QKeySequence(int(mods) | key).toString().toStdString();
        return s.empty() ? std::to_string(key) : s;
    }

    // ---- the actions ----
    void ClickControl(bool twice) {
        std::vector<Control*> controls = ControlsOf(Shown(true));
        if (controls.empty()) return Note("click: nothing on show");
        Control& c = *Any(controls);
        QWidget* w = c.Widget();
        if (auto* combo = dynamic_cast<orvo::forms::ComboBox*>(&c)) {
            // A choice from the keyboard: the list does not open as a separate window.
            auto* box = w->findChild<QComboBox*>();
            if (!box) box = qobject_cast<QComboBox*>(w);
            const int key = Chance(50) ? Qt::Key_Down : Qt::Key_Up;
            Note("combo: " + Describe(*combo) + (key == Qt::Key_Down ? " down" : " up"));
            if (box) SendKey(box, key, Qt::NoModifier, {});
            return;
        }
        const QPoint at(Between(0, w->width() - 1), Between(0, w->height() - 1));
        const Qt::MouseButton button = Chance(88) ? Qt::LeftButton : Qt::RightButton;
        auto [target, local] = DeepestAt(w, at);
        Note(std::string(twice ? "double click: " : "click: ") + Describe(c) + " at " + std::to_string(at.x()) + "," +
             std::to_string(at.y()) + (button == Qt::RightButton ? " right" : ""));
        QPointer<QWidget> t(target);
        const Qt::KeyboardModifiers mods = Chance(90) ? Qt::NoModifier : Mods();
        std::vector<QEvent::Type> types{QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
        if (twice) types.insert(types.end(), {QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease});
        for (QEvent::Type type : types) {
            if (!t) break;
            const bool down = type != QEvent::MouseButtonRelease;
            SendMouse(t, type, local, button, down ? Qt::MouseButtons(button) : Qt::NoButton, mods);
        }
    }

    void CellMouse() {
        std::vector<OleControl*> cells = Cells();
        if (cells.empty()) return Note("cell mouse: no cell");
        OleControl& c = *Any(cells);
        const HWND h = c.ControlWindow();
        QWidget* client = orvo::ClientWidgetOf(h);
        const QSize size = client->size();
        const auto point = [&] { return QPoint(Between(-8, size.width() + 8), Between(-8, size.height() + 8)); };
        const int r = Between(0, 99);
        const Qt::MouseButton button = r % 5 == 0 ? Qt::RightButton : r % 23 == 0 ? Qt::MiddleButton : Qt::LeftButton;
        const Qt::KeyboardModifiers mods = Chance(80) ? Qt::NoModifier : Mods();
        const std::string name = Describe(c);
        // Each event again through the handle: an event may close the cell's window.
        const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton b, Qt::MouseButtons held) {
            if (QWidget* w = orvo::ClientWidgetOf(h)) SendMouse(w, type, at, b, held, mods);
        };
        const QPoint from = point(), to = point();
        const std::string where = " " + std::to_string(from.x()) + "," + std::to_string(from.y());
        const std::string which = button == Qt::RightButton ? " right" : button == Qt::MiddleButton ? " middle" : "";
        if (r < 30) {
            Note("cell click: " + name + where + which);
            send(QEvent::MouseButtonPress, from, button, button);
            send(QEvent::MouseButtonRelease, from, button, Qt::NoButton);
        } else if (r < 65) {
            const int moves = Between(1, 12);
            Note("cell drag: " + name + where + " to " + std::to_string(to.x()) + "," + std::to_string(to.y()) + which);
            send(QEvent::MouseButtonPress, from, button, button);
            for (int i = 1; i <= moves; ++i)
                send(QEvent::MouseMove, from + (to - from) * i / moves, Qt::NoButton, button);
            // Now and then the button is let go elsewhere, or not at all (the next press comes first).
            if (Chance(90)) send(QEvent::MouseButtonRelease, to, button, Qt::NoButton);
        } else if (r < 75) {
            Note("cell double click: " + name + where + which);
            send(QEvent::MouseButtonPress, from, button, button);
            send(QEvent::MouseButtonRelease, from, button, Qt::NoButton);
            send(QEvent::MouseButtonDblClick, from, button, button);
            send(QEvent::MouseButtonRelease, from, button, Qt::NoButton);
        } else if (r < 85) {
            Note("cell move: " + name + where);
            for (int i = 0; i < 4; ++i) send(QEvent::MouseMove, point(), Qt::NoButton, Qt::NoButton);
        } else {
            const int notches = Between(-3, 3);
            Note("cell wheel: " + name + where + " " + std::to_string(notches));
            if (QWidget* w = orvo::ClientWidgetOf(h)) {
                QWheelEvent e(QPointF(from), QPointF(w->mapToGlobal(from)), QPoint(), QPoint(0, 120 * notches),
                              Qt::NoButton, mods, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(w, &e);
            }
        }
    }

    void KeyToCell() {
        std::vector<OleControl*> cells = Cells();
        if (cells.empty()) return Note("cell key: no cell");
        OleControl& c = *Any(cells);
        const Qt::KeyboardModifiers mods = Mods();
        const auto [key, text] = RandomKey(mods);
        Note("cell key: " + Describe(c) + " " + KeyName(key, mods));
        if (QWidget* w = orvo::ClientWidgetOf(c.ControlWindow())) SendKey(w, key, mods, text);
    }

    void KeyToForm() {
        std::vector<Form*> forms = Shown(true);
        if (forms.empty()) return Note("key: no form");
        Form& f = *Any(forms);
        const Qt::KeyboardModifiers mods = Mods();
        const auto [key, text] = RandomKey(mods);
        QWidget* target = QApplication::focusWidget();
        if (!target || target->window() != f.Window()) target = f.Window();
        Note("key: " + orvo::forms::ToUtf8(f.Name()) + " " + KeyName(key, mods));
        SendKey(target, key, mods, text);
    }

    void Resize() {
        std::vector<Form*> forms = ShownBut<frmFullScreen>();
        if (forms.empty()) return Note("resize: no form");
        Form& f = *Any(forms);
        const int r = Between(0, 99);
        const std::string name = orvo::forms::ToUtf8(f.Name());
        if (r < 10) {
            const int state = Between(0, 2);
            Note("window state: " + name + " " + std::to_string(state));
            f.WindowState(state);
            return;
        }
        const bool tiny = r < 45;
        const int w = tiny ? Between(0, 120) : Between(120, 2000), h = tiny ? Between(0, 90) : Between(90, 1400);
        Note("resize: " + name + " " + std::to_string(w) + "x" + std::to_string(h));
        if (f.WindowState() != orvo::forms::vbNormal) f.WindowState(orvo::forms::vbNormal);
        f.Move(float(Between(0, 200) * 15), float(Between(0, 200) * 15), float(w * 15), float(h * 15));
    }

    void FullScreen() {
        if (frmFullScreen* full = walk::OpenFullScreen(); full && Chance(60)) {
            if (Chance(50)) {
                Note("full screen: Esc");
                SendKey(full->Window(), Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
            } else {
                Note("full screen: close");
                QPointer<QWidget>(full->Window())->close();
            }
            return;
        }
        frmExam* exam = OpenExam();
        if (!exam || !OnShow(exam)) return Note("full screen: no exam");
        const auto list = exam->VAlbum1->ImagesCollection();
        const int count = list ? int(list->Count()) : 0;
        if (count == 0) return Note("full screen: empty album");
        const int i = Between(1, count);
        OleControl* thumb = exam->VAlbum1->vImg(i);
        if (!thumb || !OnShow(thumb) || !thumb->ControlWindow()) return Note("full screen: thumbnail hidden");
        Note("full screen: thumbnail " + std::to_string(i));
        const HWND h = thumb->ControlWindow();
        const QPoint at(8, 8);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease})
            if (QWidget* w = orvo::ClientWidgetOf(h))
                SendMouse(w, type, at, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton),
                          Qt::NoModifier);
    }

    // The localizer's menu on the right button (the floating window is one of its items).
    void Localizer() {
        std::vector<OleControl*> localizers;
        for (Control* c : ControlsOf(Shown(true)))
            if (c->Name() == u"Localizer")
                if (auto* o = dynamic_cast<OleControl*>(c); o && o->ControlWindow()) localizers.push_back(o);
        if (localizers.empty()) return Note("localizer: none on show");
        OleControl& c = *Any(localizers);
        Note("localizer: right click " + Describe(c));
        const HWND h = c.ControlWindow();
        const QPoint at(10, 10);
        if (QWidget* w = orvo::ClientWidgetOf(h))
            SendMouse(w, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton, {});
        if (QWidget* w = orvo::ClientWidgetOf(h))
            SendMouse(w, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton, {});
    }

    void Viewer() {
        std::vector<frmViewer*> open = p_.viewers->OpenWindows();
        if (!open.empty() && Chance(open.size() > 1 ? 60 : 30)) {
            frmViewer& v = *Any(open);
            if (Chance(50)) {
                Note("viewer: close button");
                walk::WidgetClick(v.Get<orvo::forms::SSCommand>(u"cmdClose").Widget(), QPoint(4, 4));
            } else {
                Note("viewer: close box");
                QPointer<QWidget>(v.Window())->close();
            }
            return;
        }
        frmExam* exam = OpenExam();
        if (!exam) return Note("viewer: no exam");
        if (open.size() >= 3) return Note("viewer: three open");
        Note("viewer: View");
        auto& view = exam->pbMainTool2(5);
        if (QWidget* w = view.Widget(); w && view.Enabled())
            walk::WidgetClick(w, QPoint(w->width() / 2, w->height() / 2));
    }

    void Exam() {
        frmExam* exam = OpenExam();
        if (exam && Chance(40)) {
            Note("exam: close box");
            QPointer<QWidget>(static_cast<Form*>(exam)->Window())->close();
            return;
        }
        auto& list = orvo::forms::DefaultInstance<frmPatient>();
        if (!list || !list->Loaded()) return Note("exam: no list");
        const std::vector<std::string> rows = p_.w.Rows();
        if (rows.empty()) return Note("exam: empty list");
        const long row = Between(1, int(rows.size()));
        Note("exam: open row " + std::to_string(row));
        p_.w.Open(row);
    }

    // A window of the user's closed with its close box (the main window aside).
    void CloseSomething() {
        std::vector<Form*> forms = ShownBut<frmMain>();
        if (forms.empty()) return Note("close: nothing");
        Form& f = *Any(forms);
        Note("close: " + orvo::forms::ToUtf8(f.Name()));
        QPointer<QWidget>(f.Window())->close();
    }

    void ClickSideBar() {
        orvoview::VOutlook& bar = *p_.w.Main().VOutlook1;
        std::vector<int> buttons;
        for (int i : {0, 1, 2, 3, 4, 5, 6, 9})
            if (Control* b = bar.FindControl(u"cmdButton", i); b && OnShow(b)) buttons.push_back(i);
        if (buttons.empty()) return Note("side bar: no button");
        const int i = Any(buttons);
        Note("side bar: button " + std::to_string(i));
        QWidget* w = bar.cmdButton(i).Widget();
        walk::WidgetClick(w, QPoint(w->width() / 2, w->height() / 2));
    }

    // ---- dialogs and parts on purpose ----
    frmViewer* AnyViewer() {
        std::vector<frmViewer*> open;
        for (frmViewer* v : p_.viewers->OpenWindows())
            if (OnShow(v)) open.push_back(v);
        return open.empty() ? nullptr : Any(open);
    }

    // A dialog of the viewer or the exam window, opened as the user opens it:
    // a menu item, a right click on a tool's button, a calibration line.
    void OpenDialog() {
        frmViewer* v = AnyViewer();
        if (!v) {
            if (Chance(50)) return Viewer();
            return FillPart();
        }
        struct Item {
            const char16_t* menu;
            int index;
        };
        static const Item items[] = {
            {u"mnuFilter", 65}, {u"mnuFunction", 60}, {u"mnuXY", 160}, {u"mnuMeasure", 10}, {u"mnuMeasure", 30}};
        const int r = Between(0, 8);
        if (r < int(std::size(items))) {
            const Item& item = items[r];
            auto* m = dynamic_cast<orvo::forms::Menu*>(v->Find(item.menu, item.index));
            if (!m || !m->Action()) return Note("dialog: no item");
            Note("dialog: " + orvo::forms::ToUtf8(item.menu) + "(" + std::to_string(item.index) + ")");
            m->Action()->trigger();
            return;
        }
        if (r < 8) {
            // The probe, the wand and the region's size: a right click on the tool's button.
            static const int buttons[] = {25, 28, 45};
            const int b = buttons[r - int(std::size(items))];
            Control* c = v->Find(u"pbMain", b);
            if (!c || !OnShow(c)) return Note("dialog: button hidden");
            Note("dialog: right click pbMain(" + std::to_string(b) + ")");
            QWidget* w = c->Widget();
            walk::WidgetMouse(w, QPoint(w->width() / 2, w->height() / 2),
                              {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}, Qt::RightButton);
            return;
        }
        // The calibration: its tool, then a line on a cell.
        auto* tool = dynamic_cast<orvo::forms::SSRibbon*>(v->Find(u"pbMain", 20));
        if (!tool || !OnShow(tool)) return Note("dialog: calibration hidden");
        if (!tool->Value()) v->PressButton(20);
        std::vector<OleControl*> cells;
        for (int i = 1; i <= frmViewer::kCells; ++i)
            if (auto* c = dynamic_cast<OleControl*>(v->Find(u"VImage1", i)); c && OnShow(c) && c->ControlWindow())
                cells.push_back(c);
        if (cells.empty()) return Note("dialog: calibration without a cell");
        OleControl& cell = *Any(cells);
        const QSize size = orvo::ClientWidgetOf(cell.ControlWindow())->size();
        const QPoint from(Between(0, size.width()), Between(0, size.height())),
            to(Between(0, size.width()), Between(0, size.height()));
        Note("dialog: calibration line on " + Describe(cell));
        const HWND h = cell.ControlWindow();
        const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
            if (QWidget* w = orvo::ClientWidgetOf(h))
                SendMouse(w, type, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, {});
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, from, Qt::NoButton);
        for (int i = 1; i <= 4; ++i) send(QEvent::MouseMove, from + (to - from) * i / 4, Qt::NoButton);
        send(QEvent::MouseButtonPress, to, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }

    // One control of a user's window filled at random: the exam window's
    // fields, tabs, album and buttons, the exam list and its fields, the viewer's.
    void FillPart() {
        std::vector<Form*> forms;
        for (Form* f : Shown(true))
            if (!dynamic_cast<frmFullScreen*>(f)) forms.push_back(f);
        if (forms.empty()) return Note("fill: no form");
        std::vector<Control*> controls = Fillable(ControlsOf({Any(forms)}));
        if (controls.empty()) return Note("fill: nothing on show");
        Fill(*Any(controls), rng_);
    }

    // What takes an entry: no captions, frames or lines.
    static std::vector<Control*> Fillable(const std::vector<Control*>& controls) {
        std::vector<Control*> out;
        for (Control* c : controls) {
            const orvo::forms::String kind = c->TypeName();
            if (kind != u"Label" && kind != u"Frame" && kind != u"Line" && kind != u"Shape" && kind != u"SSPanel" &&
                c->Name() != u"V3DLine1")
                out.push_back(c);
        }
        return out;
    }

    // Text a careless user types: empty, huge, negative, no number at all.
    static std::string RandomText(std::mt19937& g) {
        const auto n = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
        static const char* odd[] = {
            "-1",  "0", "-0", "1e308", "1e-308", "NaN", "inf", "-inf",       "0x1F",        "3.5",
            "3,5", ".", ",",  "-",     "+",      " ",   "1 2", "2147483648", "-2147483649", "99999999999999999999",
            "1e9", "€", "č",  "\t",    "%s%n",   "'",   "\"",  "#"};
        switch (n(0, 6)) {
        case 0: return "";
        case 1: return std::to_string(n(-100000, 100000));
        case 2: return std::to_string(n(-5, 5000));
        case 3: return odd[n(0, int(std::size(odd)) - 1)];
        case 4: return std::string(size_t(n(20, 400)), char('0' + n(0, 9)));
        case 5: {
            std::string s;
            for (int i = n(1, 12); i > 0; --i) s += char(n(32, 126));
            return s;
        }
        default: return std::string(n(0, 1) ? "-" : "") + std::to_string(n(0, 99999)) + (n(0, 1) ? "" : ".5");
        }
    }

    // Text into a box: typed key by key (replacing or after what is there), or pasted.
    void TypeInto(QWidget* w, const std::string& text, std::mt19937& g) {
        QPointer<QWidget> box(w);
        const int how = std::uniform_int_distribution<int>(0, 9)(g);
        box->setFocus();
        if (how < 7) {
            if (how < 5) SendKey(box, Qt::Key_A, Qt::ControlModifier, {});
            const QString t = QString::fromStdString(text);
            for (QChar ch : t) {
                if (!box) return;
                const int key = ch.isDigit()    ? Qt::Key_0 + ch.digitValue()
                                : ch.isLetter() ? (ch.unicode() < 128 ? Qt::Key_A + (ch.toUpper().unicode() - 'A')
                                                                      : int(Qt::Key_unknown))
                                                : (ch.unicode() < 128 ? int(ch.unicode()) : int(Qt::Key_unknown));
                SendKey(box, key, Qt::NoModifier, QString(ch));
            }
            if (box && how == 6) SendKey(box, Qt::Key_Backspace, Qt::NoModifier, {});
        } else if (auto* e = qobject_cast<QLineEdit*>(box.data())) {
            // A paste passes no key filter.
            e->selectAll();
            e->insert(QString::fromStdString(text));
        } else if (auto* e = qobject_cast<QPlainTextEdit*>(box.data())) {
            e->selectAll();
            e->insertPlainText(QString::fromStdString(text));
        }
        // The focus moves on now and then (the box's check runs as it leaves).
        if (box && std::uniform_int_distribution<int>(0, 2)(g) == 0)
            SendKey(box, Qt::Key_Tab, Qt::NoModifier, QString(QChar('\t')));
    }

    // One random entry in a control, by its kind.
    void Fill(Control& c, std::mt19937& g) {
        const auto n = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
        QPointer<QWidget> w(c.Widget());
        if (!w) return;
        const std::string name = Describe(c);
        const std::string kind = orvo::forms::ToUtf8(c.TypeName());
        QWidget* edit = qobject_cast<QLineEdit*>(w.data()) || qobject_cast<QPlainTextEdit*>(w.data())
                            ? w.data()
                            : static_cast<QWidget*>(w->findChild<QLineEdit*>());
        if (kind == "TextBox" || (kind == "ComboBox" && edit && n(0, 1))) {
            if (!edit) edit = w;
            const std::string text = RandomText(g);
            Note("fill: " + name + " \"" + (text.size() > 24 ? text.substr(0, 24) + "…" : text) + "\"");
            return TypeInto(edit, text, g);
        }
        static const int rangeKeys[] = {Qt::Key_Up,     Qt::Key_Down,     Qt::Key_Left, Qt::Key_Right,
                                        Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};
        if (kind == "ComboBox" || kind == "Slider" || kind == "HScrollBar" || kind == "VScrollBar" ||
            kind == "FlatScrollBar" || kind == "UpDown" || kind == "ListBox") {
            QWidget* target = w->findChild<QComboBox*>();
            if (!target) target = w;
            const int key = rangeKeys[n(0, int(std::size(rangeKeys)) - 1)];
            const int times = n(1, kind == "Slider" ? 40 : 4);
            Note("fill: " + name + " " + KeyName(key, {}) + " x" + std::to_string(times));
            QPointer<QWidget> t(target);
            for (int i = 0; i < times && t; ++i) SendKey(t, key, Qt::NoModifier, {});
            if (kind != "ListBox" || n(0, 1)) return;
        }
        // Buttons, options, check boxes, lists, grids, albums: a click somewhere, now and then twice.
        if (!w) return;
        const QPoint at(n(0, std::max(0, w->width() - 1)), n(0, std::max(0, w->height() - 1)));
        auto [target, local] = DeepestAt(w, at);
        const bool twice = n(0, 5) == 0;
        Note(std::string("fill: ") + (twice ? "double click " : "click ") + name + " at " + std::to_string(at.x()) +
             "," + std::to_string(at.y()));
        if (twice) walk::WidgetDoubleClick(target, local);
        else walk::WidgetClick(target, local);
    }

    // ---- the answers ----
    void AnswerMenu(QMenu& menu) {
        std::vector<QAction*> items;
        for (QAction* a : menu.actions())
            if (a->isEnabled() && a->isVisible() && !a->isSeparator()) items.push_back(a);
        if (items.empty() || Coin(8)) {
            Note("answer: menu Esc");
            return SendKey(&menu, Qt::Key_Escape, Qt::NoModifier, {});
        }
        QAction* a = items[size_t(std::uniform_int_distribution<int>(0, int(items.size()) - 1)(dialogRng_))];
        Note("answer: menu " + a->text().remove(u'&').toStdString());
        menu.setActiveAction(a);
        SendKey(&menu, Qt::Key_Return, Qt::NoModifier, "\r");
    }

    void AnswerFile(QFileDialog& d) {
        if (d.acceptMode() != QFileDialog::AcceptSave || Coin(3)) {
            Note("answer: file dialog cancelled");
            return d.reject();
        }
        const std::string name = "m" + std::to_string(++saved_) + (Coin(2) ? ".bmp" : "");
        Note("answer: file dialog " + name);
        d.setDirectory(QString::fromStdString(exports_.string()));
        d.selectFile(QString::fromStdString((exports_ / name).string()));
        // The dialog's own Save (accept is the dialog's to call).
        QMetaObject::invokeMethod(&d, "accept", Qt::DirectConnection);
    }

    // A dialog of the forms runtime: filled at random a few times, then OK,
    // Cancel, another button, Enter, Esc or its close box; one that stays
    // (a value refused) gets more entries, then Esc, its close box, and last
    // the Unload statement.
    void AnswerForm(Form* f) {
        Plan& plan = dialogs_[f];
        if (plan.window != f->Window())
            plan = Plan{f->Window(), 0, std::uniform_int_distribution<int>(0, 6)(dialogRng_)};
        const int tick = ++plan.ticks;
        const std::string name = orvo::forms::ToUtf8(f->Name());
        if (tick <= plan.fills || (tick > plan.fills + 1 && tick <= plan.fills + 3)) {
            std::vector<Control*> controls;
            for (Control* c : Fillable(ControlsOf({f})))
                if (c->TypeName() != u"SSCommand" && c->TypeName() != u"CommandButton") controls.push_back(c);
            if (!controls.empty())
                Fill(*controls[size_t(std::uniform_int_distribution<int>(0, int(controls.size()) - 1)(dialogRng_))],
                     dialogRng_);
            return;
        }
        if (tick == plan.fills + 1) return CloseDialog(*f);
        if (tick == plan.fills + 5) {
            Note("answer: Esc " + name);
            SendKey(f->Window(), Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
        } else if (tick == plan.fills + 7) {
            Note("answer: close box " + name);
            QPointer<QWidget>(f->Window())->close();
        } else if (tick >= plan.fills + 9) {
            Note("answer: unload " + name);
            dialogs_.erase(f);
            f->Unload();
        }
    }

    void CloseDialog(Form& f) {
        const std::string name = orvo::forms::ToUtf8(f.Name());
        std::vector<Control*> buttons, ok, cancel;
        for (Control* c : ControlsOf({&f}))
            if (c->TypeName() == u"SSCommand" || c->TypeName() == u"CommandButton") {
                buttons.push_back(c);
                const std::string caption = orvo::forms::ToUtf8(c->GetPropertyOr(u"Caption", u"").AsString());
                if (caption.find("OK") != std::string::npos) ok.push_back(c);
                if (caption.find("Cancel") != std::string::npos) cancel.push_back(c);
            }
        const int r = std::uniform_int_distribution<int>(0, 99)(dialogRng_);
        std::vector<Control*>& pick = r < 45 && !ok.empty() ? ok : r < 65 && !cancel.empty() ? cancel : buttons;
        if (r < 80 && !pick.empty()) {
            Control* c = pick[size_t(std::uniform_int_distribution<int>(0, int(pick.size()) - 1)(dialogRng_))];
            Note("answer: press " + Describe(*c));
            QPointer<QWidget> w(c->Widget());
            if (w) walk::WidgetClick(w, QPoint(w->width() / 2, w->height() / 2));
        } else if (r < 88) {
            Note("answer: Enter " + name);
            QWidget* target = QApplication::focusWidget();
            if (!target || target->window() != f.Window()) target = f.Window();
            SendKey(target, Qt::Key_Return, Qt::NoModifier, "\r");
        } else if (r < 94) {
            Note("answer: Esc " + name);
            SendKey(f.Window(), Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
        } else {
            Note("answer: close box " + name);
            QPointer<QWidget>(f.Window())->close();
        }
    }

    Program& p_;
    fs::path exports_;
    std::mt19937 rng_, dialogRng_;
    long step_ = 0;
    int saved_ = 0;
    bool pending_ = false;
    std::deque<std::string> recent_;
    std::map<std::string, int> counts_;
    struct Plan {
        QWidget* window = nullptr;  // a new window at the same address starts again
        int ticks = 0, fills = 0;
    };
    std::map<Form*, Plan> dialogs_;
    int dialogWeight_ = 8, partsWeight_ = 8;
    QuietDesktop desktop_;
};

// The monkey on the program started on f's CD: `open` opens what the run
// begins with; then `actions` random actions, everything closed, and the
// checks that nothing is left: no form, no viewer, no bitmap, no change to
// the CD, nothing made beside it but in the exports folder, nothing touched
// in the folder of decoys outside it.
void RunMonkey(const RunFolders& f, uint32_t seed, long actions, int dialogWeight, int partsWeight,
               const std::function<void(Program&)>& open) {
    std::cout << "monkey: seed " << seed << ", " << actions << " actions" << std::endl;
    const fs::path exports = f.root / "exports";
    fs::create_directories(exports);
    Watch cdWatch;
    cdWatch.AddTree(f.cd, Watch::kChanges);
    Watch rootWatch;
    rootWatch.Add(f.root, IN_CREATE | IN_MOVED_TO);
    Watch outsideWatch;
    outsideWatch.AddTree(f.outside, IN_ALL_EVENTS);
    Program program(f);
    ASSERT_NE(program.viewers, nullptr);
    // Offscreen the desktop services open nothing: no program outside this one is started.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) GTEST_SKIP() << "offscreen only";
    const size_t bitmapsAtStart = orvo::gdi::Bitmaps().live();

    RandomUser monkey(program, exports, seed);
    monkey.Weights(dialogWeight, partsWeight);
    long done = 0;
    Watchdog watchdog([&] {
        std::fprintf(stderr, "monkey: seed %u, stuck after action %ld; the last actions:\n%s", seed, done,
                     monkey.Recent().c_str());
    });
    walk::Poll answers([&] {
        watchdog.Beat();
        monkey.Answer();
    });

    open(program);
    if (::testing::Test::HasFatalFailure()) return;

    const auto started = std::chrono::steady_clock::now();
    for (done = 0; done < actions; ++done) {
        watchdog.Beat();
        monkey.Act(done);
        ASSERT_TRUE(program.w.Main().Loaded()) << "the main window went at action " << done << "\n" << monkey.Recent();
        ASSERT_NE(program.w.Main().Window(), nullptr);
        if (::testing::Test::HasFatalFailure()) break;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // Everything the monkey opened is closed: dialogs, full screen, the
    // localizer windows, the viewers, the exam window.
    for (int round = 0; round < 5; ++round) {
        std::vector<Form*> open;
        for (Form* form : orvo::forms::Forms())
            if (form->Loaded() && !dynamic_cast<frmMain*>(form) && !dynamic_cast<frmPatient*>(form) &&
                !dynamic_cast<orvoview::frmUnvisible*>(form))
                open.push_back(form);
        if (open.empty()) break;
        for (Form* form : open)
            if (Loaded(form)) form->Unload();
        Settle(5);
    }
    Settle(10);
    if (auto& exam = orvo::forms::DefaultInstance<frmExam>()) exam->UseDesktop(nullptr);
    std::map<std::string, int> left;
    for (Form* form : orvo::forms::Forms())
        if (form->Loaded() && !dynamic_cast<frmMain*>(form) && !dynamic_cast<frmPatient*>(form) &&
            !dynamic_cast<orvoview::frmUnvisible*>(form))
            ++left[orvo::forms::ToUtf8(form->Name())];
    EXPECT_EQ(left, (std::map<std::string, int>{})) << "forms still loaded";
    EXPECT_TRUE(program.viewers->OpenWindows().empty());
    EXPECT_TRUE(program.w.Main().Loaded());
    EXPECT_EQ(orvo::gdi::Bitmaps().live(), bitmapsAtStart) << "bitmaps not given back";
    EXPECT_EQ(cdWatch.Events(), std::vector<std::string>{}) << "the CD is never written";
    EXPECT_EQ(outsideWatch.Events(), std::vector<std::string>{}) << "nothing outside the CD is touched";
    for (const std::string& e : rootWatch.Events())
        EXPECT_EQ(e.rfind(exports.string() + " ", 0), 0u) << "made beside the CD: " << e;

    std::cout << "monkey: " << done << " actions in " << seconds << " s;";
    for (const auto& [kind, n] : monkey.Counts()) std::cout << " " << kind << " " << n << ",";
    std::cout << " messages " << program.w.messages.shown.size() << std::endl;
    if (::testing::Test::HasFailure())
        std::cout << "monkey: seed " << seed << ", the last actions:\n" << monkey.Recent();
}

// The walk's fixture: the program on a copy of the demo CD. The random user
// changes settings through the dialogs: the registry, which the tests of one
// process share, is put back as it was for the tests after it.
class Monkey : public Walk {
protected:
    void SetUp() override {
        Walk::SetUp();
        if (IsSkipped()) return;
        saved_ = Scratch() / "registry-before-the-monkey";
        fs::remove_all(saved_);
        fs::copy(orvo::RegistryDirectory(), saved_, fs::copy_options::recursive);
    }
    void TearDown() override {
        if (saved_.empty()) return;
        const fs::path registry = orvo::RegistryDirectory();
        fs::remove_all(registry);
        fs::copy(saved_, registry, fs::copy_options::recursive);
        fs::remove_all(saved_);
        orvo::ReloadRegistry();
        orvoview::viewer::ResetMeasures();  // the program's one copy of the measurement settings
    }
    fs::path saved_;
};

TEST_F(Monkey, ARandomUserLeavesTheProgramStandingAndNothingBehind) {
    const uint32_t seed = uint32_t(EnvNumber("ORVO_MONKEY_SEED", 20240611));
    RecordProperty("seed", std::to_string(seed));
    RunMonkey(*f, seed, EnvNumber("ORVO_MONKEY_ACTIONS", 500), int(EnvNumber("ORVO_MONKEY_DIALOGS", 8)),
              int(EnvNumber("ORVO_MONKEY_PARTS", 8)), [&](Program& program) {
                  // As the walk begins: the CT exam, then its viewer.
                  frmExam& exam = program.Open(f->cd / "exam1.orv");
                  ASSERT_TRUE(exam.Loaded());
                  ASSERT_NE(walk::ViewOpenedBy(exam, *program.viewers), nullptr);
              });
}

// How a run on a CD other than the demo begins: its first exam, if the list
// shows one, and that exam's viewer, if it has images.
void OpenTheFirstExamsViewer(Program& program) {
    if (program.w.Rows().empty()) return;
    frmExam& exam = program.w.Open(1);
    if (exam.Loaded() && exam.pbMainTool2(5).Enabled()) walk::ViewOpenedBy(exam, *program.viewers);
}

// The damaged CDs of the damaged-CD tests, written with the same writers.
struct DamagedCdMaker {
    const char* name;
    std::function<void(const RunFolders&)> write;
};
std::string In(const RunFolders& f, const std::string& name) { return (f.cd / name).string(); }

const std::vector<DamagedCdMaker>& DamagedCds() {
    static const std::vector<DamagedCdMaker> cds{
        {"WrongCrc",
         [](const RunFolders& f) {
             const std::string cd = f.cd.string();
             fx::IndexEntry wrong = WriteExam(cd, {"exam2.orv", "EXAM2", "P2", "E-2", 2});
             wrong.Crc = std::to_string(std::stoll(wrong.Crc) ^ 1);
             fx::IndexEntry absent;
             absent.FileName = "exam4.orv";
             absent.Crc = "0";
             WriteIndex(cd, {WriteExam(cd, {"exam1.orv", "EXAM1", "P1", "E-1", 3}), wrong, absent});
         }},
        {"TruncatedExams",
         [](const RunFolders& f) {
             const std::string cd = f.cd.string();
             fx::OrvWriter cut = ExamRecords(cd, {"exam1.orv", "EXAM1", "P1", "E-1", 3});
             cut.ImageHeader({}).Out().I32(10000).I32(40).Raw("EXAM1\\CT0");
             cut.Save(In(f, "exam1.orv"));
             fx::OrvWriter head = ExamRecords(cd, {"exam2.orv", "EXAM2", "P2", "E-2", 1});
             fx::WriteFile(In(f, "exam2.orv"), fx::Bytes(head.Data().begin(), head.Data().begin() + 40));
             fx::WriteFile(In(f, "exam3.orv"), std::string("PELKORVA"));
             WriteIndex(cd, {EntryFor(cd, "exam1.orv"), EntryFor(cd, "exam2.orv"), EntryFor(cd, "exam3.orv")});
         }},
        {"LyingCountsAndLengths",
         [](const RunFolders& f) {
             const std::string cd = f.cd.string();
             const std::function<void(fx::ByteWriter&)> lies[] = {
                 [](fx::ByteWriter& o) { o.I32(10000).I32(0x7FFFFFF0).Raw("abc"); },
                 [](fx::ByteWriter& o) { o.I32(6).I16(0).I32(-5).I32(-1); },
                 [](fx::ByteWriter& o) { o.I32(4).I32(1).I32(1 << 30).Raw(std::string(100, 'j')); },
                 [](fx::ByteWriter& o) {
                     o.I32(3).I32(0).I32(3).I32(1).RecordString("").RecordString("").I16(0).I16(4).I32(1).I32(400).I32(
                         40);
                     o.RecordString("lie").RecordString("").I16(8209).I16(1).I32(0x40000000).I32(0).Raw("xyz");
                 },
             };
             std::vector<fx::IndexEntry> entries;
             for (size_t i = 0; i < std::size(lies); ++i) {
                 const std::string n = std::to_string(i + 1);
                 fx::OrvWriter w = ExamRecords(cd, {"lie" + n + ".orv", "LIE" + n, "P" + n, "E-" + n, 2});
                 lies[i](w.Out());
                 w.Save(In(f, "lie" + n + ".orv"));
                 entries.push_back(EntryFor(cd, "lie" + n + ".orv"));
             }
             entries[0].ImageNo = 1000000;
             const std::string ini =
                 std::regex_replace(fx::IndexText(entries), std::regex("OrvoFileNo=\\d+"), "OrvoFileNo=4000000");
             fx::WriteIndex(cd + "/view.ini", ini);
         }},
        {"MissingImage",
         [](const RunFolders& f) {
             const std::string cd = f.cd.string();
             WriteIndex(cd, {WriteExam(cd, {"exam1.orv", "EXAM1", "P1", "E-1", 4})});
             fs::remove(f.cd / "EXAM1/CT0002.dcm");
             fs::remove(f.cd / "EXAM1/THUMB/MCT0003.JPG");
         }},
        {"UnreadableIndex",
         [](const RunFolders& f) {
             WriteExam(f.cd.string(), {"exam1.orv", "EXAM1", "P1", "E-1", 1});
             fx::WriteFile(In(f, "view.ini"), std::string("[Options]\r\nOrvoFileNo=1\r\n"));
         }},
        {"PathsLeavingTheCd",
         [](const RunFolders& f) {
             const std::string cd = f.cd.string(), out = f.outside.string();
             fx::WriteFile(out + "/secret.orv",
                           ExamRecords(out, {"secret.orv", "SECRET", "SECRET", "E-S", 1}).End().Data());
             fs::copy_file(out + "/SECRET/CT0001.dcm", out + "/secret.dcm");
             fx::WriteFile(out + "/secret.pdf", fx::OnePagePdf("secret"));
             fx::WriteFile(out + "/secret.wav", fx::SilentWav(10));
             fs::create_symlink(out + "/secret.orv", f.cd / "link.orv");
             fs::create_directory_symlink(f.outside, f.cd / "LINKDIR");
             fs::create_directories(f.cd / "EXAM2");
             fs::create_symlink(out + "/secret.dcm", f.cd / "EXAM2/evil.dcm");
             fx::OrvWriter w = ExamRecords(cd, {"exam2.orv", "EXAM2", "P2", "E-2", 2});
             for (const std::string& name : {std::string("..\\outside\\secret.dcm"), out + "/secret.dcm",
                                             std::string("EXAM2\\evil.dcm"), std::string("LINKDIR\\secret.dcm")})
                 w.ImageHeader({}).ReferencedImage(name);
             w.SoundReport("..\\outside\\secret.wav").Multimedia(1, "clip", "wav\\..\\..\\..\\..\\outside\\secret");
             w.End().Save(In(f, "exam2.orv"));
             fx::IndexEntry e2 = EntryFor(cd, "exam2.orv");
             e2.PdfName = "..\\outside\\secret.pdf";
             e2.PdfCrc = fx::IndexCrcText(out + "/secret.pdf");
             e2.Reports = {{"Secret", "..\\..\\..\\outside\\secret.pdf"}};
             fx::IndexEntry link;
             link.FileName = "LINKDIR\\secret.orv";
             link.Crc = fx::IndexCrcText(out + "/secret.orv");
             WriteIndex(cd, {e2, link, WriteExam(cd, {"exam1.orv", "EXAM1", "P1", "E-1", 1})});
         }},
    };
    return cds;
}

// The monkey on each damaged CD: the first exam and its viewer open when
// the CD lets them, then random actions; the damage is reported (the boxes
// are recorded) and the program stands. ORVO_MONKEY_DAMAGED_ACTIONS sets the
// run on each CD, ORVO_MONKEY_CD names one CD to run on.
TEST_F(Monkey, OnDamagedCdsARandomUserLeavesTheProgramStandingAndNothingBehind) {
    const uint32_t seed = uint32_t(EnvNumber("ORVO_MONKEY_SEED", 20240612));
    const char* only = std::getenv("ORVO_MONKEY_CD");
    for (const DamagedCdMaker& maker : DamagedCds()) {
        if (only && *only && std::string(only) != maker.name) continue;
        SCOPED_TRACE(maker.name);
        std::cout << "monkey: damaged CD " << maker.name << std::endl;
        RunFolders damaged(Scratch() / (std::string("monkey-") + maker.name));
        maker.write(damaged);
        RunMonkey(damaged, seed, EnvNumber("ORVO_MONKEY_DAMAGED_ACTIONS", 60),
                  int(EnvNumber("ORVO_MONKEY_DIALOGS", 12)), int(EnvNumber("ORVO_MONKEY_PARTS", 12)),
                  OpenTheFirstExamsViewer);
    }
}

// A CD folder of one's own (ORVO_MONKEY_CD_DIR, the folder holding view.ini;
// the real-files test keeps its CD with ORVO_KEEP_REAL_CD): the random user on
// a copy of it, from its first exam's viewer. By hand; skipped otherwise.
TEST_F(Monkey, OnACdFolderGivenARandomUserLeavesTheProgramStandingAndNothingBehind) {
    const char* given = std::getenv("ORVO_MONKEY_CD_DIR");
    if (!given || !*given) GTEST_SKIP() << "ORVO_MONKEY_CD_DIR names no CD folder";
    const uint32_t seed = uint32_t(EnvNumber("ORVO_MONKEY_SEED", 20240613));
    RunFolders folders(Scratch() / "monkey-given");
    fs::copy(given, folders.cd, fs::copy_options::recursive);
    RunMonkey(folders, seed, EnvNumber("ORVO_MONKEY_ACTIONS", 500), int(EnvNumber("ORVO_MONKEY_DIALOGS", 8)),
              int(EnvNumber("ORVO_MONKEY_PARTS", 8)), OpenTheFirstExamsViewer);
}

}  // namespace
}  // namespace e2e

// Qt exports it for debugging tools; its header is private.
extern quintptr qtHookData[];

namespace e2e {
namespace {

// The heap in use now (glibc's count; 0 under a sanitizer's allocator),
// without the style's drawing cache: it is bounded (its limit is checked
// apart) and fills over the first hundred cycles, which would hide a leak.
size_t HeapInUse() {
    Settle(5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QPixmapCache::clear();
    return mallinfo2().uordblks;
}

// The heap's growth a cycle from cycle `from` on: the median of the slopes
// between every two of those cycles, so one cycle measured while a cache was
// trimmed or a thread still held its work (a busy machine) does not decide it.
double GrowthPerCycle(const std::vector<size_t>& heap, size_t from) {
    std::vector<double> slopes;
    for (size_t i = from; i < heap.size(); ++i)
        for (size_t j = i + 1; j < heap.size(); ++j)
            slopes.push_back((double(heap[j]) - double(heap[i])) / double(j - i));
    if (slopes.empty()) return 0;
    std::nth_element(slopes.begin(), slopes.begin() + slopes.size() / 2, slopes.end());
    return slopes[slopes.size() / 2];
}

// The resident size in kB (/proc/self/statm counts pages).
long ResidentKb() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Every QObject alive, through Qt's hooks for debugging tools (qhooks_p.h:
// slot 3 is called on each construction, 4 on each destruction).
class LiveQObjects {
public:
    LiveQObjects() {
        if (qtHookData[1] < 5 || qtHookData[3] || qtHookData[4]) return;
        instance_ = this;
        qtHookData[3] = reinterpret_cast<quintptr>(&Added);
        qtHookData[4] = reinterpret_cast<quintptr>(&Removed);
    }
    ~LiveQObjects() {
        if (instance_ != this) return;
        qtHookData[3] = qtHookData[4] = 0;
        instance_ = nullptr;
    }
    bool Counting() const { return instance_ == this; }
    size_t Count() const { return live_.size(); }
    // The classes of the objects made since `since` that are still alive.
    std::map<std::string, int> NewerThan(uint64_t since) const {
        std::map<std::string, int> out;
        for (const auto& [o, n] : live_)
            if (n > since) ++out[o->metaObject()->className()];
        return out;
    }
    uint64_t Made() const { return made_; }

private:
    static void Added(QObject* o) {
        std::lock_guard<std::mutex> lock(instance_->m_);
        instance_->live_[o] = ++instance_->made_;
    }
    static void Removed(QObject* o) {
        std::lock_guard<std::mutex> lock(instance_->m_);
        instance_->live_.erase(o);
    }
    static inline LiveQObjects* instance_ = nullptr;
    std::mutex m_;
    std::map<QObject*, uint64_t> live_;
    uint64_t made_ = 0;
};

// The handles of each GDI kind alive.
std::vector<size_t> GdiHandles() {
    using namespace orvo::gdi;
    return {Bitmaps().live(), Pens().live(),     Brushes().live(), Fonts().live(),
            Regions().live(), Palettes().live(), DCs().live()};
}

// A box that is still open when the user closes the main window (the
// message loop runs inside it as in the real box, and the close comes from there).
class BoxClosingTheMainWindow : public orvoview::MessageWindow {
public:
    explicit BoxClosingTheMainWindow(Form& main) : main_(main) {}
    void ShowModal(const orvoview::String& message, const orvoview::String&, bool) override {
        shown.push_back(orvo::forms::ToUtf8(message));
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [this] {
            if (main_.Loaded()) main_.CloseRequested();
        });
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    std::vector<std::string> shown;

private:
    Form& main_;
};

// The side bar's Exit button pressed and released as the user does.
void PressExit(frmMain& main) {
    QWidget* exit = main.VOutlook1->cmdButton(orvoview::kExitButton).Widget();
    ASSERT_NE(exit, nullptr);
    const QPoint at(exit->width() / 2, exit->height() / 2);
    walk::WidgetMouse(exit, at, {QEvent::MouseButtonPress, QEvent::MouseButtonRelease});
}

}  // namespace

// A long session (ORVO_MONKEY_CYCLES times the exam and its viewer opened and
// closed; 200 in the sanitizer run with leak detection: ASAN_OPTIONS=detect_leaks=1
// LSAN_OPTIONS=suppressions=tests/lsan-system.supp) keeps memory flat once the
// caches have filled, gives back every form, GDI handle and Qt object, and ends
// through the side bar's Exit with the settings kept. Then the main window
// is closed while a damaged exam's error box is open: the exam opening stops
// and loads no window again.
TEST_F(Monkey, ALongSessionStaysFlatAndEndsThroughExitAndUnderAnErrorBox) {
    const long cycles = EnvNumber("ORVO_MONKEY_CYCLES", 24);
    {
        walk::Program program(*f);
        ASSERT_NE(program.viewers, nullptr);
        // What the first cycle leaves is the program's for good (the exam window
        // stays loaded, caches fill): later cycles must keep to it.
        size_t bitmapsAfterFirst = 0, formsAfterFirst = 0;
        std::vector<size_t> heap, objects;
        std::vector<long> resident;
        std::vector<std::vector<size_t>> handles;
        LiveQObjects qobjects;
        uint64_t madeAfterSecond = 0;
        for (long i = 0; i < cycles; ++i) {
            frmExam& exam = program.Open(f->cd / "exam1.orv");
            ASSERT_TRUE(exam.Loaded());
            frmViewer* v = walk::ViewOpenedBy(exam, *program.viewers);
            ASSERT_NE(v, nullptr);
            walk::WidgetClick(v->Get<orvo::forms::SSCommand>(u"cmdClose").Widget(), QPoint(4, 4));
            QPointer<QWidget>(static_cast<Form&>(exam).Window())->close();
            heap.push_back(HeapInUse());
            resident.push_back(ResidentKb());
            objects.push_back(qobjects.Count());
            handles.push_back(GdiHandles());
            if (i == 1) madeAfterSecond = qobjects.Made();
            ASSERT_TRUE(program.viewers->OpenWindows().empty()) << "cycle " << i;
            if (i == 0) {
                bitmapsAfterFirst = orvo::gdi::Bitmaps().live();
                formsAfterFirst = orvo::forms::Forms().size();
            }
            std::string names;
            for (Form* form : orvo::forms::Forms()) names += " " + orvo::forms::ToUtf8(form->Name());
            ASSERT_EQ(orvo::forms::Forms().size(), formsAfterFirst) << "cycle " << i << ":" << names;
            ASSERT_EQ(orvo::gdi::Bitmaps().live(), bitmapsAfterFirst) << "bitmaps not given back, cycle " << i;
        }
        if (cycles >= 8 && heap.back() != 0) {
            // The first cycles fill the caches; after that a cycle keeps next to nothing.
            const size_t half = heap.size() / 2;
            const double perCycle = GrowthPerCycle(heap, half);
            std::cout << "long session: heap in kB after cycles";
            for (size_t i = 0; i < heap.size(); i += std::max<size_t>(1, heap.size() / 12))
                std::cout << " " << i + 1 << ": " << heap[i] / 1024;
            std::cout << " " << heap.size() << ": " << heap.back() / 1024 << "; " << perCycle / 1024
                      << " kB a cycle in the second half" << std::endl;
            const size_t twenty = std::min<size_t>(19, heap.size() - 1);
            std::cout << "long session: resident kB after cycle " << twenty + 1 << ": " << resident[twenty]
                      << ", after cycle " << heap.size() << ": " << resident.back() << std::endl;
            // A cycle keeps no GDI handle and no Qt object of its own (a thread
            // of a pool or a part made once on first use may come late: not one a cycle).
            EXPECT_EQ(handles.back(), handles[1])
                << "GDI handles (bitmaps, pens, brushes, fonts, regions, palettes, DCs)";
            if (qobjects.Counting()) {
                std::string kept;
                for (const auto& [name, n] : qobjects.NewerThan(madeAfterSecond))
                    kept += " " + name + " " + std::to_string(n);
                EXPECT_LT(long(objects.back()) - long(objects[half]), long(heap.size() - 1 - half))
                    << "Qt objects made since cycle 2 still alive:" << kept;
            }
            EXPECT_LT(perCycle, 8.0 * 1024) << "memory grows with every cycle";
            EXPECT_LE(QPixmapCache::cacheLimit(), 2048);
        }

        orvoview::SettingsSet(orvoview::kStoreUser, u"Main", u"FolderPath", orvoview::String(u"before"));
        frmMain& main = program.w.Main();
        PressExit(main);
        EXPECT_FALSE(main.Loaded());
        Settle(5);
        EXPECT_FALSE(main.Loaded());
        EXPECT_NE(orvo::forms::ToUtf8(orvoview::SettingsGetText(orvoview::kStoreUser, u"Main", u"FolderPath", {})),
                  "before");
    }
    {
        walk::Program program(*f);
        // The exam file cut in half, opened as the list opens one.
        const fs::path cut = f->root / "cut.orv";
        const std::string whole = ReadAll(f->cd / "exam1.orv");
        std::ofstream(cut, std::ios::binary) << whole.substr(0, whole.size() / 2);
        BoxClosingTheMainWindow box(program.w.Main());
        orvoview::SetMessageWindow(&box);
        frmExam& exam = orvo::forms::Default<frmExam>();
        exam.ShowMe(orvo::forms::FromUtf8(cut.string()), 0);
        Settle(5);
        orvoview::SetMessageWindow(&program.w.messages);
        EXPECT_FALSE(box.shown.empty()) << "no error box for the damaged exam";
        EXPECT_FALSE(program.w.Main().Loaded());
        EXPECT_FALSE(exam.Loaded()) << "the closed exam window was loaded again";
        EXPECT_FALSE(orvo::forms::Default<frmPatient>().Loaded());
    }
}

}  // namespace e2e
