// A careless user on the demo CD: after the exam and the viewer are opened as
// the walk opens them, a seeded generator sends random input to whatever is
// on show (clicks on the open forms' controls, keys to forms and cells, mouse
// presses, drags, double clicks and the wheel on the imaging cells, resizes to
// any size, full screen, the localizer window, closing and reopening the
// viewer and the exam). Popup menus get a random item, dialogs a few random
// clicks and then a close, the save dialog a name inside the test's folder;
// nothing is handed to the desktop. The program must survive, keep its main
// windows, and leave nothing behind once everything is closed.
// ORVO_MONKEY_SEED and ORVO_MONKEY_ACTIONS set the run; ORVO_MONKEY_TRACE=1
// prints each action so that a failure can be replayed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "E2eSupport.h"
#include "E2eWindows.h"
#include "WalkSteps.h"
#include "orvoview/controls/VAlbum.h"
#include "orvoview/controls/VOutlook.h"
#include "orvoview/core/frmUnvisible.h"
#include "orvoview/exam/CdFileOpener.h"
#include "orvoview/viewer/tools/frmScout.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/Menu.h"
#include "platform/forms/PictureBox.h"
#include "platform/win32/gdi_objects.h"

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
        while (!cv_.wait_for(lock, std::chrono::seconds(60), [this] { return stop_; })) {
            const long now = beats_.load();
            if (now == last) {
                report_();
                std::fprintf(stderr, "monkey: an action has not returned in 60 s\n");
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

    void Act(long n) {
        step_ = n;
        if (frmExam* exam = OpenExam()) exam->UseDesktop(&desktop_);
        const int pick = Between(0, 99);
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
        std::vector<Form*> forms;
        for (Form* f : Shown(true))
            if (!dynamic_cast<frmFullScreen*>(f)) forms.push_back(f);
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
        std::vector<Form*> forms;
        for (Form* f : Shown(true))
            if (!dynamic_cast<frmMain*>(f)) forms.push_back(f);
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

    // A dialog of the forms runtime: a few random clicks, then Esc, its close
    // box, and last the Unload statement.
    void AnswerForm(Form* f) {
        int& ticks = dialogTicks_[f];
        ++ticks;
        const std::string name = orvo::forms::ToUtf8(f->Name());
        if (ticks <= 6) {
            if (ticks % 2 == 0 && !Coin(3)) {
                std::vector<Control*> controls = ControlsOf({f});
                if (controls.empty()) return;
                Control* c =
                    controls[size_t(std::uniform_int_distribution<int>(0, int(controls.size()) - 1)(dialogRng_))];
                Note("answer: click " + Describe(*c));
                QPointer<QWidget> w(c->Widget());
                if (w) walk::WidgetClick(w, QPoint(w->width() / 2, w->height() / 2));
            }
            return;
        }
        if (ticks == 7) {
            Note("answer: Esc " + name);
            SendKey(f->Window(), Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
        } else if (ticks == 9) {
            Note("answer: close box " + name);
            QPointer<QWidget>(f->Window())->close();
        } else if (ticks >= 11) {
            Note("answer: unload " + name);
            dialogTicks_.erase(f);
            f->Unload();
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
    std::map<Form*, int> dialogTicks_;
    QuietDesktop desktop_;
};

// The walk's fixture: the program on a copy of the demo CD.
class Monkey : public Walk {};

TEST_F(Monkey, ARandomUserLeavesTheProgramStandingAndNothingBehind) {
    const uint32_t seed = uint32_t(EnvNumber("ORVO_MONKEY_SEED", 20240611));
    const long actions = EnvNumber("ORVO_MONKEY_ACTIONS", 500);
    std::cout << "monkey: seed " << seed << ", " << actions << " actions" << std::endl;
    RecordProperty("seed", std::to_string(seed));

    const fs::path exports = f->root / "exports";
    fs::create_directories(exports);
    Watch cdWatch;
    cdWatch.AddTree(f->cd, Watch::kChanges);
    Watch rootWatch;
    rootWatch.Add(f->root, IN_CREATE | IN_MOVED_TO);
    Program program(*f);
    ASSERT_NE(program.viewers, nullptr);
    // Offscreen the desktop services open nothing: no program outside this one is started.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) GTEST_SKIP() << "offscreen only";
    const size_t bitmapsAtStart = orvo::gdi::Bitmaps().live();

    RandomUser monkey(program, exports, seed);
    long done = 0;
    Watchdog watchdog([&] {
        std::fprintf(stderr, "monkey: seed %u, stuck after action %ld; the last actions:\n%s", seed, done,
                     monkey.Recent().c_str());
    });
    walk::Poll answers([&] {
        watchdog.Beat();
        monkey.Answer();
    });

    // As the walk begins: the CT exam, then its viewer.
    frmExam& exam = program.Open(f->cd / "exam1.orv");
    ASSERT_TRUE(exam.Loaded());
    ASSERT_NE(walk::ViewOpenedBy(exam, *program.viewers), nullptr);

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
    for (const std::string& e : rootWatch.Events())
        EXPECT_EQ(e.rfind(exports.string() + " ", 0), 0u) << "made beside the CD: " << e;

    std::cout << "monkey: " << done << " actions in " << seconds << " s;";
    for (const auto& [kind, n] : monkey.Counts()) std::cout << " " << kind << " " << n << ",";
    std::cout << " messages " << program.w.messages.shown.size() << std::endl;
    if (HasFailure()) std::cout << "monkey: seed " << seed << ", the last actions:\n" << monkey.Recent();
}

}  // namespace
}  // namespace e2e
