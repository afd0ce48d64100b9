// Shared pieces of the window tests: a window procedure that records what it
// receives, windows made for a test and destroyed after it, and synthetic Qt
// input sent to a window's client widget.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/win32/qtapp.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/windows.h"

namespace wintest {

struct Msg {
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};

inline std::vector<Msg>& Log() {
    static std::vector<Msg> v;
    return v;
}

// A test's own reaction to a message; return true with *result to skip DefWindowProc.
using Reaction = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;
inline Reaction& React() {
    static Reaction r;
    return r;
}

inline LRESULT RecordProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    Log().push_back({h, m, w, l});
    LRESULT r = 0;
    if (React() && React()(h, m, w, l, &r)) return r;
    return DefWindowProcW(h, m, w, l);
}

// The messages one window got, keeping only those listed (all when empty).
inline std::vector<UINT> MessagesOf(HWND h, std::vector<UINT> keep = {}) {
    std::vector<UINT> out;
    for (const Msg& m : Log())
        if (m.hwnd == h && (keep.empty() || std::find(keep.begin(), keep.end(), m.msg) != keep.end()))
            out.push_back(m.msg);
    return out;
}

inline const Msg* Last(HWND h, UINT msg) {
    for (auto it = Log().rbegin(); it != Log().rend(); ++it)
        if (it->hwnd == h && it->msg == msg) return &*it;
    return nullptr;
}

// Runs the Qt event loop until cond holds; false when it never does (a
// generous bound keeps a broken build from hanging, it is not a timing check).
inline bool PumpUntil(const std::function<bool()>& cond) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

inline void Mouse(HWND h, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons,
                  Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* c = orvo::ClientWidgetOf(h);
    ASSERT_NE(c, nullptr);
    QMouseEvent e(type, QPointF(local), QPointF(c->mapToGlobal(local)), button, buttons, mods);
    QCoreApplication::sendEvent(c, &e);
}

inline void Key(HWND h, QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString& text = QString()) {
    QWidget* c = orvo::ClientWidgetOf(h);
    ASSERT_NE(c, nullptr);
    QKeyEvent e(type, key, mods, text);
    QCoreApplication::sendEvent(c, &e);
}

inline void Type(HWND h, const QString& text) {
    for (QChar ch : text) {
        int key = ch.isLetter() ? Qt::Key_A + (ch.toUpper().unicode() - 'A') : ch.unicode();
        if (ch == QLatin1Char('\n')) key = Qt::Key_Return;
        QString t = ch == QLatin1Char('\n') ? QStringLiteral("\r") : QString(ch);
        Key(h, QEvent::KeyPress, key, Qt::NoModifier, t);
        Key(h, QEvent::KeyRelease, key, Qt::NoModifier, t);
    }
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(orvo::EnsureWidgetsApplication());
        Log().clear();
        React() = nullptr;
        registerClass(u"OrvoTestWindow", 0);
        registerClass(u"OrvoTestDbl", CS_DBLCLKS);
    }
    void TearDown() override {
        React() = nullptr;
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            if (IsWindow(*it)) DestroyWindow(*it);
        QCoreApplication::processEvents();
    }
    HWND Make(DWORD style, DWORD ex, HWND parent, int id, QRect r, const char16_t* cls = u"OrvoTestWindow",
              LPVOID param = nullptr) {
        HWND h = CreateWindowExW(ex, cls, u"test", style, r.x(), r.y(), r.width(), r.height(), parent,
                                 HMENU(id), 0, param);
        if (h) made_.push_back(h);
        return h;
    }
    HWND Top(QRect r = QRect(100, 100, 240, 180), DWORD style = WS_POPUP | WS_VISIBLE) {
        return Make(style, 0, 0, 0, r);
    }
    HWND Child(HWND parent, int id, QRect r, DWORD style = WS_CHILD | WS_VISIBLE, DWORD ex = 0,
               const char16_t* cls = u"OrvoTestWindow") {
        return Make(style, ex, parent, id, r, cls);
    }

private:
    static void registerClass(const char16_t* name, UINT style) {
        WNDCLASSW wc{};
        wc.style = style;
        wc.lpfnWndProc = RecordProc;
        wc.lpszClassName = name;
        wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
        RegisterClassW(&wc);  // the second time fails harmlessly
    }
    std::vector<HWND> made_;
};

}  // namespace wintest
