// Shared pieces of the window tests: a window procedure that records what it
// receives and windows made for a test and destroyed after it (synthetic Qt
// input comes from tests/support/qt).
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRect>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/win32/qtapp.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/windows.h"
#include "support/qt/QtInput.h"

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

using orvo_test::Key;
using orvo_test::Mouse;
using orvo_test::PumpUntil;
using orvo_test::Type;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(orvo::EnsureWidgetsApplication());
        Log().clear();
        React() = nullptr;
        registerClass(u"OrvoTestWindow", 0);
        registerClass(u"OrvoTestDbl", CS_DBLCLKS);
        registerClass(u"OrvoTestWhole", CS_PAINTSWHOLEUPDATE);
    }
    void TearDown() override {
        React() = nullptr;
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            if (IsWindow(*it)) DestroyWindow(*it);
        QCoreApplication::processEvents();
    }
    HWND Make(DWORD style, DWORD ex, HWND parent, int id, QRect r, const char16_t* cls = u"OrvoTestWindow",
              LPVOID param = nullptr) {
        HWND h =
            CreateWindowExW(ex, cls, u"test", style, r.x(), r.y(), r.width(), r.height(), parent, HMENU(id), 0, param);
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
