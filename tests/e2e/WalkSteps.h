// The walk's way of driving the program's own windows: Qt mouse and key
// events to named controls and to the imaging control's window, grabs of
// forms and controls kept under $ORVO_WALK_SHOTS, modal dialogs answered from
// a timer in their loop, and the fixture that starts the program on a copy of
// the demo CD with the real viewers.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>

#include "e2e_support.h"
#include "E2eWindows.h"
#include "orvoview/core/frmUnvisible.h"
#include "orvoview/core/mdlSettings.h"
#include "orvoview/viewer/engine/clsView.h"
#include "orvoview/viewer/form/ExamViewersAdapter.h"
#include "orvoview/viewer/fullscreen/frmFullScreen.h"
#include "orvoview/viewer/form/frmViewer.h"
#include "platform/forms/SSCommand.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/winuser.h"
#include "support/qt/QtInput.h"

namespace e2e::walk {

using orvo::forms::Control;
using orvo::forms::Form;
using orvo::forms::OleControl;
using orvo::forms::SSCommand;
using orvo::forms::SSRibbon;
using orvoview::viewer::frmViewer;

// The control's numeric answer as a number (-1 when it is none).
inline double Number(const orvo::com::Variant& v) {
    orvo::com::Variant d;
    if (FAILED(VariantChangeType(d.Put(), &v, 0, VT_R8))) return -1;
    return d.dblVal;
}

// Pumps the event loop until cond holds (a bound, not a timing check).
inline bool WaitFor(const std::function<bool()>& cond) { return orvo_test::PumpUntil(cond); }

// Mouse events of these kinds at a point of a widget, as the mouse gives them
// (the button held for all but a release); the rest is dropped once the widget
// has gone (a click may close its window).
inline void WidgetMouse(QWidget* w, QPoint at, std::initializer_list<QEvent::Type> types,
                        Qt::MouseButton button = Qt::LeftButton) {
    QPointer<QWidget> target(w);
    for (QEvent::Type t : types) {
        if (!target) break;
        const bool down = t != QEvent::MouseButtonRelease;
        QMouseEvent e(t, QPointF(at), QPointF(target->mapToGlobal(at)), button,
                      down ? Qt::MouseButtons(button) : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &e);
    }
}
inline void WidgetClick(QWidget* w, QPoint at) {
    WidgetMouse(w, at, {QEvent::MouseButtonPress, QEvent::MouseButtonRelease});
}
inline void WidgetDoubleClick(QWidget* w, QPoint at) {
    WidgetMouse(w, at,
                {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                 QEvent::MouseButtonRelease});
}

// A left click in the middle of a control, as the mouse gives it.
inline void Click(Control& c) {
    QWidget* w = c.Widget();
    ASSERT_NE(w, nullptr);
    WidgetClick(w, QPoint(w->width() / 2, w->height() / 2));
    Settle(2);
}

// The imaging control's own window: mouse and keys reach its tools there.
inline HWND CellWindow(OleControl& c) { return c.ControlWindow(); }

inline void CellMouse(OleControl& c, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    orvo_test::Mouse(CellWindow(c), type, at, button, buttons);
}
inline void CellClick(OleControl& c, QPoint at) {
    CellMouse(c, QEvent::MouseButtonPress, at, Qt::LeftButton);
    CellMouse(c, QEvent::MouseButtonRelease, at, Qt::NoButton);
    Settle(2);
}
inline void CellDrag(OleControl& c, QPoint from, QPoint to) {
    CellMouse(c, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= 8; ++i) CellMouse(c, QEvent::MouseMove, from + (to - from) * i / 8, Qt::LeftButton);
    CellMouse(c, QEvent::MouseButtonRelease, to, Qt::NoButton);
    Settle(2);
}
// The control's click, move, click way of drawing a segment.
inline void CellSegment(OleControl& c, QPoint from, QPoint to) {
    CellClick(c, from);
    for (int i = 1; i <= 4; ++i) CellMouse(c, QEvent::MouseMove, from + (to - from) * i / 4, Qt::NoButton);
    CellClick(c, to);
}
inline void CellDoubleClick(OleControl& c) {
    const QPoint at(c.Widget()->width() / 2, c.Widget()->height() / 2);
    CellClick(c, at);
    CellMouse(c, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    CellMouse(c, QEvent::MouseButtonRelease, at, Qt::NoButton);
    Settle(2);
}
// A key as the keyboard gives it: to the widget with the focus in the form's window, else the form's own
// area. The window's focus child counts also while the activation is still on its way back (a menu or a
// box just closed), when the application has no focus widget yet; the bare window would drop the key.
inline void Key(Form& f, int key) {
    QWidget* target = f.Window()->focusWidget();
    if (!target) target = f.ClientWidget();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier), release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
    Settle(2);
}

inline QImage Grab(QWidget* w) { return w ? w->grab().toImage().convertToFormat(QImage::Format_RGB32) : QImage(); }
inline QImage Grab(Form& f) { return Grab(f.Window()); }
inline QImage Grab(Control& c) { return Grab(c.Widget()); }

// Keeps a stage's picture where the person running the walk asked for it.
class Shots {
public:
    Shots() {
        const char* walk = std::getenv("ORVO_WALK_SHOTS");
        const char* any = std::getenv("ORVO_SCREENSHOT_DIR");
        dir_ = walk && *walk ? walk : any && *any ? any : "";
        if (!dir_.empty()) std::filesystem::create_directories(dir_);
    }
    void Keep(const QImage& image, const std::string& name) {
        ++n_;
        if (dir_.empty() || image.isNull()) return;
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const std::string file =
            dir_ + "/" + test + "-" + (n_ < 10 ? "0" : "") + std::to_string(n_) + "-" + name + ".png";
        EXPECT_TRUE(image.save(QString::fromStdString(file))) << file;
    }

private:
    std::string dir_;
    int n_ = 0;
};

// Pixels of a picture that are not its most common colour.
inline int Distinct(const QImage& image, QRect r) {
    r &= image.rect();
    std::map<QRgb, int> count;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++count[image.pixel(x, y)];
    int most = 0;
    for (const auto& [c, n] : count) most = std::max(most, n);
    return r.width() * r.height() - most;
}

inline int32_t Position(frmViewer& v, int i) {
    const orvoview::String tag = v.CellControl(i).Tag();
    return tag.empty() ? 0 : int32_t(orvo::forms::Val(tag));
}

inline orvoview::viewer::frmFullScreen* OpenFullScreen() {
    for (Form* f : orvo::forms::Forms())
        if (auto* fs = dynamic_cast<orvoview::viewer::frmFullScreen*>(f); fs && fs->Loaded()) return fs;
    return nullptr;
}

// A timer that runs in every event loop, a modal dialog's or a popup's own
// included: what answers them from inside their loop.
class Poll {
public:
    explicit Poll(std::function<void()> tick) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
        timer_.start();
    }

private:
    QTimer timer_;
};

// Answers a modal form of type T whenever it shows.
template <typename T>
class AnswerWhenShown {
public:
    explicit AnswerWhenShown(std::function<void(T&)> answer) : answer_(std::move(answer)) {}
    int answered = 0;

private:
    std::function<void(T&)> answer_;
    Poll poll_{[this] {
        for (Form* form : orvo::forms::Forms())
            if (auto* d = dynamic_cast<T*>(form); d && d->Loaded() && d->Visible()) {
                ++answered;
                answer_(*d);
                return;
            }
    }};
};

// Answers a Qt popup or dialog of type T (a QMenu, a QFileDialog, a message
// box) once each time one shows. One still open long after its answer is a
// failure, and is closed so that the walk goes on.
template <typename T>
class AnswerQtWhenShown {
public:
    explicit AnswerQtWhenShown(std::function<void(T&)> answer) : answer_(std::move(answer)) {}
    int answered = 0;

private:
    std::function<void(T&)> answer_;
    QPointer<QWidget> last_;
    QElapsedTimer since_;
    Poll poll_{[this] {
        if (last_ && last_->isVisible() && since_.elapsed() > 10000) {
            ADD_FAILURE() << last_->metaObject()->className() << " still open after its answer";
            last_->close();
            return;
        }
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible() && w != last_.data()) {
                last_ = w;
                since_.start();
                ++answered;
                answer_(*t);
                return;
            }
    }};
};

class Walk : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ServersRegistered()) GTEST_SKIP() << "Kivra is not built";
        demo = std::filesystem::path(ORVO_BINARY_DIR) / "demo-cd";
        if (!std::filesystem::exists(demo / "view.ini")) GTEST_SKIP() << "the demo CD is not built";
        f = std::make_unique<RunFolders>(Scratch() / "walk");
        std::filesystem::copy(demo, f->cd, std::filesystem::copy_options::recursive);
    }
    std::filesystem::path demo;
    std::unique_ptr<RunFolders> f;
    Shots shots;
};

// The viewer the exam window's View button opens.
inline frmViewer* ViewOpenedBy(orvoview::frmExam& exam, orvoview::viewer::ExamViewersAdapter& viewers) {
    const size_t before = viewers.OpenWindows().size();
    Click(exam.pbMainTool2(5));
    if (!WaitFor([&] { return viewers.OpenWindows().size() > before; })) return nullptr;
    frmViewer* v = viewers.OpenWindows().back();
    // No window manager offscreen or under Xvfb: the window is placed as the user would.
    v->Move(0, 0, 1280 * 15, 960 * 15);
    Settle(5);
    return v;
}

// The program on the CD as far as its exam list, with the real viewers; the
// user's grid for each modality: CT on 3 x 2, US on 1 x 1.
struct Program {
    explicit Program(const RunFolders& f) : w(f.cd, f.tmp, f.cwd) {
        using namespace orvoview;
        SettingsSet(kStoreUser, viewer::kViewSection, u"CTNumViewsX", 3.0);
        SettingsSet(kStoreUser, viewer::kViewSection, u"CTNumViewsY", 2.0);
        SettingsSet(kStoreUser, viewer::kViewSection, u"USNumViewsX", 1.0);
        SettingsSet(kStoreUser, viewer::kViewSection, u"USNumViewsY", 1.0);
        viewer::InstallExamViewers();
        viewers = dynamic_cast<viewer::ExamViewersAdapter*>(&ExamViewers());
        Unvisible().ResizeImage(true);
        Settle();
    }
    ~Program() { orvoview::viewer::RemoveExamViewers(); }
    // The exam file's row, double-clicked.
    orvoview::frmExam& Open(const std::filesystem::path& file) {
        const std::vector<std::string> rows = w.Rows();
        const auto at = std::find(rows.begin(), rows.end(), file.string());
        return w.Open(at == rows.end() ? 0 : long(at - rows.begin()) + 1);
    }
    Windows w;
    orvoview::viewer::ExamViewersAdapter* viewers = nullptr;
};

}  // namespace e2e::walk
