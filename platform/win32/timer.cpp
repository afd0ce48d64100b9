// Timers: a QTimer per (window, id) that posts WM_TIMER, at most one pending
// per timer as on Windows. Posted messages run in any Qt event loop, so timers
// tick inside modal loops too.
#include <QTimer>

#include <map>
#include <memory>

#include "platform/win32/window_internal.h"

namespace orvo {
namespace {

struct Timer {
    std::unique_ptr<QTimer> qt;
    TIMERPROC proc = nullptr;
    bool pending = false;
};

using Key = std::pair<HWND, UINT_PTR>;

std::map<Key, Timer>& timers() {
    static std::map<Key, Timer> t;
    return t;
}

void fire(HWND hwnd, UINT_PTR id) {
    auto it = timers().find({hwnd, id});
    if (it == timers().end() || it->second.pending) return;
    if (hwnd && !FindWindowObject(hwnd)) return;
    it->second.pending = true;
    PostInternal(hwnd, WM_TIMER, id, reinterpret_cast<LPARAM>(it->second.proc));
}

}  // namespace

void MarkTimerDelivered(HWND hwnd, UINT_PTR id) {
    auto it = timers().find({hwnd, id});
    if (it != timers().end()) it->second.pending = false;
}

void KillWindowTimers(HWND hwnd) {
    auto& t = timers();
    for (auto it = t.begin(); it != t.end();) {
        if (it->first.first == hwnd) it = t.erase(it);
        else ++it;
    }
    RemovePostedMessages([hwnd](const MSG& m) { return m.hwnd == hwnd && m.message == WM_TIMER; });
}

}  // namespace orvo

using namespace orvo;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (hwnd && !GetWindowObject(hwnd)) return 0;
    if (!EnsureWidgetsApplication()) return 0;
    if (!hwnd) {
        // Without a window the system picks the id (ids start high, clear of the program's).
        static UINT_PTR next = 0x7FFF;
        do ++next;
        while (timers().count({0, next}));
        id = next;
    }
    // Windows clamps to 10 ms..about 24.8 days.
    if (elapse < 10) elapse = 10;
    if (elapse > 0x7FFFFFFFu) elapse = 0x7FFFFFFFu;
    Timer& t = timers()[{hwnd, id}];
    t.proc = proc;
    if (!t.qt) {
        t.qt = std::make_unique<QTimer>();
        t.qt->setTimerType(Qt::PreciseTimer);
        QObject::connect(t.qt.get(), &QTimer::timeout, [hwnd, id] { fire(hwnd, id); });
    }
    t.qt->start(int(elapse));
    return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    auto it = timers().find({hwnd, id});
    if (it == timers().end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    timers().erase(it);
    RemovePostedMessages(
        [hwnd, id](const MSG& m) { return m.hwnd == hwnd && m.message == WM_TIMER && m.wParam == id; });
    return TRUE;
}

DWORD timeGetTime() {
    // The multimedia clock counts from an arbitrary start, like GetTickCount.
    return DWORD(GetTickCount64() & 0xFFFFFFFFu);
}
