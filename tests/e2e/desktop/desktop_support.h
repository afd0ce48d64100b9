// What the tests on the real X desktop share: the process's desktop, waits
// that keep the event loop running, real clicks on widgets, scripts of steps
// run inside whatever loop runs then (a modal window's own), and the walk's
// fixture on that desktop.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "WalkSteps.h"
#include "XDesktop.h"
#include "platform/win32/qtapp.h"

namespace e2e {

using orvo::forms::Form;

inline XDesktop& Desktop() { return ProcessDesktop(); }

// The process's X desktop made ready for a test, with the Qt application on it;
// skip says why the test cannot run there (empty when it can). A desktop that
// is installed but does not start is a failure.
inline void PrepareXDesktop(std::string* skip) {
    skip->clear();
    if (const std::string missing = XDesktop::Missing(); !missing.empty()) {
        *skip = "no X desktop, not installed: " + missing;
        return;
    }
    ASSERT_TRUE(Desktop().Running()) << Desktop().Error();
    orvo::EnsureGuiApplication();
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        *skip = "the application was made on " + QGuiApplication::platformName().toStdString();
}

inline bool Until(const std::function<bool()>& cond) {
    return XDesktop::WaitFor(cond, [] { Settle(1); });
}

inline unsigned long XId(QWidget* w) { return w ? (unsigned long)(w->window()->winId()) : 0; }
inline unsigned long XId(Form& f) { return XId(f.Window()); }

// A real click (or double click) at a point of a widget.
inline void ClickAt(QWidget* w, QPoint local, int button = 1, int repeat = 1) {
    const QPoint g = w->mapToGlobal(local);
    Desktop().Click(g.x(), g.y(), button, repeat);
}
inline void ClickMiddle(QWidget* w, int button = 1, int repeat = 1) {
    ClickAt(w, QPoint(w->width() / 2, w->height() / 2), button, repeat);
}

// A real click on the open popup menu's first item that `which` picks; false while there is none.
inline bool ClickMenuItem(const std::function<bool(QAction*)>& which) {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return false;
    for (QAction* a : menu->actions())
        if (which(a)) {
            ClickAt(menu, menu->actionGeometry(a).center());
            return true;
        }
    return false;
}

inline bool Has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The window asks for no minimise or maximise button, in its functions and
// its decorations (_MOTIF_WM_HINTS: flags, functions, decorations, ...), as
// window managers read it; openbox keeps its own buttons on dialogs whatever
// a window asks, so its allowed actions are not what the program controls.
inline bool AsksNoMinMax(const XDesktop& x, unsigned long w) {
    const auto hints = x.Atoms(w, "_MOTIF_WM_HINTS");
    if (hints.size() < 3) return false;
    const unsigned long flags = std::stoul(hints[0], nullptr, 0), functions = std::stoul(hints[1], nullptr, 0),
                        decorations = std::stoul(hints[2], nullptr, 0);
    const bool noFunctions = (flags & 1) && !(functions & 1) && !(functions & (8 | 16));
    const bool noButtons = (flags & 2) && !(decorations & 1) && !(decorations & (32 | 64));
    return noFunctions && noButtons;
}

// Steps run from a timer, inside whatever loop runs then (a modal window's
// own): each is tried until it says it is done, then the next.
class Script {
public:
    explicit Script(std::vector<std::function<bool()>> steps) : steps_(std::move(steps)) {}
    bool Done() const { return next_ >= steps_.size(); }
    size_t Step() const { return next_; }

private:
    std::vector<std::function<bool()>> steps_;
    size_t next_ = 0;
    bool busy_ = false;
    walk::Poll poll_{[this] {
        if (busy_ || Done()) return;
        busy_ = true;  // a step's own pumping must not run the next one
        if (steps_[next_]()) ++next_;
        busy_ = false;
    }};
};

// A modal form that `watched` picks left open long after its step: a
// failure, and closed so that the test ends instead of waiting in its loop
// for ever.
class ModalWatchdog {
public:
    explicit ModalWatchdog(std::function<bool(Form&)> watched, std::chrono::seconds limit = std::chrono::seconds(20))
        : watched_(std::move(watched)), limit_(limit) {}

private:
    std::function<bool(Form&)> watched_;
    std::chrono::seconds limit_;
    std::map<Form*, std::chrono::steady_clock::time_point> since_;
    walk::Poll poll_{[this] {
        const auto now = std::chrono::steady_clock::now();
        for (Form* form : orvo::forms::Forms()) {
            if (!form->Visible() || !form->Window() || form->Window()->isEnabled() == false) continue;
            if (!watched_(*form)) continue;
            auto [at, fresh] = since_.emplace(form, now);
            if (!fresh && now - at->second > limit_) {
                ADD_FAILURE() << orvo::forms::ToUtf8(form->Name()) << " still open: closed by the test";
                since_.erase(at);
                form->Hide();
                return;
            }
        }
        for (auto it = since_.begin(); it != since_.end();) {
            const auto& forms = orvo::forms::Forms();
            const bool shown = std::find(forms.begin(), forms.end(), it->first) != forms.end() && it->first->Visible();
            it = shown ? std::next(it) : since_.erase(it);
        }
    }};
};

// The walk fixture on the process's desktop: skips where there is none, or
// where the application was made on another platform.
class DesktopWalk : public walk::Walk {
protected:
    void SetUp() override {
        std::string skip;
        ASSERT_NO_FATAL_FAILURE(PrepareXDesktop(&skip));
        if (!skip.empty()) GTEST_SKIP() << skip;
        walk::Walk::SetUp();
    }
    void Screen(const std::string& name) {
        const char* dir = std::getenv("ORVO_WALK_SHOTS");
        if (!dir || !*dir) return;
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(Desktop().Screenshot(std::filesystem::path(dir) / ("desktop-" + name + ".png"))) << name;
    }
};

}  // namespace e2e
