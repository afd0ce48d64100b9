// Messages: sending through window procedures (with ANSI/UTF-16 text
// conversion between the sender and the procedure), the posted-message queue
// and its pump on the Qt event loop, and the GetMessage/PeekMessage loop.
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>

#include "platform/win32/window_internal.h"

namespace orvo {
namespace {

// The single message queue, shared by the pump and by GetMessage/PeekMessage. Only one of the two
// takes messages at a time, and getDepth decides which.
struct Queue {
    std::deque<MSG> messages;
    // Answered by take once no queued message matches, so it stays behind everything posted.
    bool quit = false;
    int quitCode = 0;
    int getDepth = 0;  // GetMessage/PeekMessage loops running: they take the messages
    // Set while a pump event is waiting in Qt's queue, so that many posts cause just one event.
    bool pumpPosted = false;
    DWORD lastTime = 0;
    DWORD lastPos = 0;
    int sendDepth = 0;
};

Queue& queue() {
    static Queue q;
    return q;
}

// Runs posted messages when nobody calls GetMessage: the program's loop is
// Qt's (exec, modal dialogs, menus), so WM_TIMER and posted messages still
// reach their windows inside modal loops.
class Pump : public QObject {
public:
    static constexpr QEvent::Type kType = QEvent::Type(QEvent::User + 0x3A1);
    bool event(QEvent* e) override {
        if (e->type() != kType) return QObject::event(e);
        auto& q = queue();
        // Cleared before dispatching, so that a message posted by a handler can schedule the next
        // round.
        q.pumpPosted = false;
        // A running GetMessage or PeekMessage takes the messages itself; when it leaves, it
        // schedules the pump again for what remains.
        if (q.getDepth > 0) return true;
        size_t n = q.messages.size();  // those posted while dispatching wait for the next round
        // The queue is tested again on every turn because a handler may remove messages. With two
        // queued and the first posting a third, this round runs two and the third comes with the
        // next event, so Qt gets its turn in between.
        for (size_t i = 0; i < n && !q.messages.empty() && q.getDepth == 0; ++i) {
            // Copied and taken out before dispatching, as the handler may change the deque.
            MSG m = q.messages.front();
            q.messages.pop_front();
            DispatchMessageW(&m);
        }
        return true;
    }
};

// Created once and kept for good. The first call may come from another thread, so the object is
// moved to the application's thread, where its events and the calls queued to it then run.
Pump* pump() {
    static Pump* p = [] {
        auto* obj = new Pump;
        if (QCoreApplication::instance()) obj->moveToThread(QCoreApplication::instance()->thread());
        return obj;
    }();
    return p;
}

// Does nothing if an event is already on its way, the queue is empty, a message loop is running or
// there is no application yet. Low priority lets Qt's waiting events of normal priority go first.
void schedulePump() {
    auto& q = queue();
    if (q.pumpPosted || q.messages.empty() || q.getDepth > 0) return;
    if (!QCoreApplication::instance()) return;
    q.pumpPosted = true;
    QCoreApplication::postEvent(pump(), new QEvent(Pump::kType), Qt::LowEventPriority);
}

std::map<WNDPROC, bool>& procCharsets() {
    static std::map<WNDPROC, bool> m;
    return m;
}

// The messages whose parameters carry text or characters. Every message named here needs its own
// case in CallProcInternal; all others pass between the two forms unchanged.
bool isTextMessage(UINT m) {
    switch (m) {
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_NCCREATE:
    case WM_CREATE:
    case EM_REPLACESEL:
    case EM_GETLINE: return true;
    }
    return false;
}

DWORD cursorPosLParam() {
    QPoint p = QCursor::pos();
    return DWORD(MAKELONG(WORD(p.x()), WORD(p.y())));
}

// HWND(-1) asks for messages without a window, 0 for any, and a window also takes those of its
// children. The range is inclusive, and 0 to 0 means no filter.
bool matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
    if (hwnd == HWND(-1)) {
        if (m.hwnd) return false;
    } else if (hwnd && m.hwnd != hwnd && !IsChild(hwnd, m.hwnd)) {
        return false;
    }
    if (lo == 0 && hi == 0) return true;
    return m.message >= lo && m.message <= hi;
}

// Converts a character message between one ANSI byte and one UTF-16 unit.
WPARAM convertChar(WPARAM c, bool toUnicode) {
    if (toUnicode) {
        char b = char(c & 0xFF);
        std::u16string w = WideFromAnsi(&b, 1);
        // Where nothing comes out of the conversion, the value goes on as it was.
        return w.empty() ? c : WPARAM(w[0]);
    }
    std::string a = AnsiFromWide(std::u16string(1, char16_t(c & 0xFFFF)));
    return a.empty() ? WPARAM('?') : WPARAM(BYTE(a[0]));
}

}  // namespace

void NoteProcCharset(WNDPROC proc, bool unicode) {
    if (proc) procCharsets()[proc] = unicode;
}

// Gives the form noted for the procedure, or the caller's fallback if none was noted.
bool ProcIsUnicode(WNDPROC proc, bool fallback) {
    auto& m = procCharsets();
    auto it = m.find(proc);
    return it == m.end() ? fallback : it->second;
}

namespace {

// A message that may change what a procedure keeps (anything but painting)
// gives the window and those around it a new change number, as it starts
// and again once handled: whatever was read of them meanwhile may be stale.
bool MayChange(UINT msg) { return msg != WM_PAINT && msg != WM_ERASEBKGND && msg != WM_NCPAINT; }

// Walks from the window up through its parents and marks them all with the same number. A handle
// that no longer exists ends the walk at once.
void NoteChange(HWND h) {
    const uint64_t serial = NextChangeSerial();
    for (Window* w = FindWindowObject(h); w; w = w->parent ? FindWindowObject(w->parent) : nullptr) {
        w->changed = serial;
        if (w->alsoChanged) *w->alsoChanged = serial;
    }
}

// Marks the change on construction and again on destruction, which covers every return path of the
// caller. It keeps the handle and not the Window, since the procedure may destroy the window in
// between. For painting messages h is 0 and nothing is marked.
struct ChangeAround {
    HWND h;
    explicit ChangeAround(HWND hwnd, UINT msg) : h(MayChange(msg) ? hwnd : 0) {
        if (h) NoteChange(h);
    }
    ~ChangeAround() {
        if (h) NoteChange(h);
    }
};

}  // namespace

// Calls a procedure with the text in the form it expects. fromUnicode tells the form of the
// caller's parameters, procUnicode the form proc wants; when they agree, or the message has no
// text, the parameters go through as they are.
LRESULT CallProcInternal(WNDPROC proc, bool procUnicode, HWND h, UINT msg, WPARAM wp, LPARAM lp, bool fromUnicode) {
    if (!proc) return 0;
    const ChangeAround change(h, msg);
    auto& q = queue();
    ++q.sendDepth;
    struct Depth {
        ~Depth() { --queue().sendDepth; }
    } depth;
    if (procUnicode == fromUnicode || !isTextMessage(msg)) return proc(h, msg, wp, lp);
    switch (msg) {
    case WM_SETTEXT:
    case EM_REPLACESEL: {
        if (!lp) return proc(h, msg, wp, lp);
        if (procUnicode) {
            std::u16string s = WideFromAnsi(reinterpret_cast<LPCSTR>(lp));
            // The converted string lives only until the procedure returns, so a procedure that
            // wants the text later has to copy it.
            return proc(h, msg, wp, reinterpret_cast<LPARAM>(s.c_str()));
        }
        std::string s = AnsiFromWide(reinterpret_cast<LPCWSTR>(lp));
        return proc(h, msg, wp, reinterpret_cast<LPARAM>(s.c_str()));
    }
    case WM_GETTEXTLENGTH:
    case WM_GETTEXT:
    case EM_GETLINE: {
        // Ask in the procedure's form for the whole text, hand back the caller's.
        size_t cap = msg == WM_GETTEXT ? size_t(wp) : 0;
        // For EM_GETLINE the caller's buffer starts with a WORD giving its capacity; memcpy reads
        // it without asking for alignment.
        if (msg == EM_GETLINE) {
            if (!lp) return 0;
            WORD n;
            std::memcpy(&n, reinterpret_cast<void*>(lp), sizeof n);
            cap = n;
        }
        // EM_LINELENGTH wants a character index and not a line number, hence EM_LINEINDEX first.
        LRESULT len = msg == EM_GETLINE ? proc(h, EM_LINELENGTH, WPARAM(proc(h, EM_LINEINDEX, wp, 0)), 0)
                                        : proc(h, WM_GETTEXTLENGTH, 0, 0);
        // A negative answer counts as zero. The extra two leave place for the terminator and, even
        // for an empty line in a byte buffer, for the WORD that EM_GETLINE puts in front.
        size_t room = size_t(std::max<LRESULT>(len, 0)) + 2;
        std::u16string text;
        // Captures room by reference: the ANSI branch doubles it before asking, and the procedure
        // must be told the doubled size.
        auto ask = [&](void* buf) -> size_t {
            if (msg == EM_GETLINE) {
                WORD n = WORD(std::min<size_t>(room, 0xFFFF));
                std::memcpy(buf, &n, sizeof n);
                return size_t(std::max<LRESULT>(proc(h, EM_GETLINE, wp, reinterpret_cast<LPARAM>(buf)), 0));
            }
            return size_t(std::max<LRESULT>(proc(h, WM_GETTEXT, room, reinterpret_cast<LPARAM>(buf)), 0));
        };
        if (procUnicode) {
            std::vector<char16_t> buf(room + 1, 0);
            // The count is cut to room, so an answer that is too large cannot read past the
            // buffer.
            text.assign(buf.data(), std::min(ask(buf.data()), room));
            std::string a = AnsiFromWide(text);
            // The length has to come from the converted text, because one UTF-16 unit may become
            // more than one byte.
            if (msg == WM_GETTEXTLENGTH) return LRESULT(a.size());
            auto* out = reinterpret_cast<char*>(lp);
            if (!out || cap == 0) return 0;
            // WM_GETTEXT keeps one place for the terminator, EM_GETLINE writes none: with a
            // capacity of 10 that is 9 characters and a zero, or 10 characters.
            size_t n = std::min(a.size(), msg == EM_GETLINE ? cap : cap - 1);
            std::memcpy(out, a.data(), n);
            if (msg == WM_GETTEXT) out[n] = 0;
            return LRESULT(n);
        }
        room = room * 2;  // ANSI may take two bytes a character
        std::vector<char> buf(room + 1, 0);
        size_t got = std::min(ask(buf.data()), room);
        text = WideFromAnsi(buf.data(), int(got));
        if (msg == WM_GETTEXTLENGTH) return LRESULT(text.size());
        auto* out = reinterpret_cast<char16_t*>(lp);
        if (!out || cap == 0) return 0;
        size_t n = std::min(text.size(), msg == EM_GETLINE ? cap : cap - 1);
        // n counts UTF-16 units, two bytes each.
        std::memcpy(out, text.data(), n * 2);
        if (msg == WM_GETTEXT) out[n] = 0;
        return LRESULT(n);
    }
    case WM_CHAR:
    case WM_SYSCHAR: return proc(h, msg, convertChar(wp, procUnicode), lp);
    case WM_NCCREATE:
    case WM_CREATE: {
        if (!lp) return proc(h, msg, wp, lp);
        // The creation data is rebuilt in the other form, field by field. The structure and its
        // strings sit on this stack frame and end with the call. A null window name stays null and
        // does not turn into an empty string.
        if (procUnicode) {
            auto* a = reinterpret_cast<CREATESTRUCTA*>(lp);
            std::u16string name = WideFromAnsi(a->lpszName), cls = ClassNameFromArg(a->lpszClass);
            CREATESTRUCTW w{a->lpCreateParams,
                            a->hInstance,
                            a->hMenu,
                            a->hwndParent,
                            a->cy,
                            a->cx,
                            a->y,
                            a->x,
                            a->style,
                            a->lpszName ? name.c_str() : nullptr,
                            cls.c_str(),
                            a->dwExStyle};
            return proc(h, msg, wp, reinterpret_cast<LPARAM>(&w));
        }
        auto* w = reinterpret_cast<CREATESTRUCTW*>(lp);
        std::string name = AnsiFromWide(w->lpszName ? std::u16string(w->lpszName) : std::u16string());
        std::string cls = AnsiFromWide(ClassNameFromArgW(w->lpszClass));
        CREATESTRUCTA a{w->lpCreateParams,
                        w->hInstance,
                        w->hMenu,
                        w->hwndParent,
                        w->cy,
                        w->cx,
                        w->y,
                        w->x,
                        w->style,
                        w->lpszName ? name.c_str() : nullptr,
                        cls.c_str(),
                        w->dwExStyle};
        return proc(h, msg, wp, reinterpret_cast<LPARAM>(&a));
    }
    }
    return proc(h, msg, wp, lp);
}

// Runs the procedure directly on the calling thread, past the queue. Code that may be on another
// thread has to go through send.
LRESULT SendMessageInternal(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool fromUnicode) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    return CallProcInternal(w->proc, w->unicode, hwnd, message, wParam, lParam, fromUnicode);
}

void PostInternal(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& q = queue();
    // Stamped with the time and, below, the cursor position of posting, which GetMessageTime and
    // GetMessagePos report later.
    q.messages.push_back(MSG{hwnd, message, wParam, lParam, GetTickCount(), POINT{0, 0}});
    QPoint p = QCursor::pos();
    q.messages.back().pt = POINT{p.x(), p.y()};
    // Comes after the push, since nothing is scheduled for an empty queue.
    schedulePump();
}

void RemovePostedMessages(const std::function<bool(const MSG&)>& match) {
    auto& m = queue().messages;
    m.erase(std::remove_if(m.begin(), m.end(), match), m.end());
}

bool HasPostedMessage(const std::function<bool(const MSG&)>& match) {
    auto& m = queue().messages;
    return std::any_of(m.begin(), m.end(), match);
}

// Packs the control's id into the low word and the notification code into the high word. Without a
// parent nothing is sent.
void NotifyParent(HWND child, WORD code) {
    Window* w = FindWindowObject(child);
    if (!w || !w->parent) return;
    SendMessageInternal(w->parent, WM_COMMAND, MAKEWPARAM(WORD(w->id), code), LPARAM(child), true);
}

namespace {

// Takes the first matching message; runs Qt's events first so input and
// timers arrive as they would in a Windows queue.
bool take(MSG* out, HWND hwnd, UINT lo, UINT hi, bool remove, bool wait) {
    auto& q = queue();
    // While this is above zero the pump leaves the queue alone, so messages that arrive during
    // processEvents stay here for the caller.
    ++q.getDepth;
    struct Leave {
        ~Leave() {
            // Lowered first: schedulePump does nothing while the depth is above zero, and messages
            // left over by the filter would then wait without a pump.
            --queue().getDepth;
            schedulePump();
        }
    } leave;
    // The first pass handles what Qt has ready without blocking. Only if that brings no match does
    // a waiting caller block for further events; a peek gives up after the one pass.
    bool first = true;
    for (;;) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(first || !wait ? QEventLoop::AllEvents : QEventLoop::WaitForMoreEvents);
        first = false;
        auto it =
            std::find_if(q.messages.begin(), q.messages.end(), [&](const MSG& m) { return matches(m, hwnd, lo, hi); });
        if (it != q.messages.end()) {
            *out = *it;
            // A peek that does not remove finds the same message again next time.
            if (remove) q.messages.erase(it);
            q.lastTime = out->time;
            q.lastPos = DWORD(MAKELONG(WORD(out->pt.x), WORD(out->pt.y)));
            return true;
        }
        // Reached only when no queued message matches, and only if the filter lets WM_QUIT
        // through.
        if (q.quit && ((lo == 0 && hi == 0) || (WM_QUIT >= lo && WM_QUIT <= hi))) {
            *out = MSG{0, WM_QUIT, WPARAM(q.quitCode), 0, GetTickCount(), POINT{0, 0}};
            if (remove) q.quit = false;
            return true;
        }
        if (!wait || !QCoreApplication::instance()) return false;
    }
}

}  // namespace
}  // namespace orvo

using namespace orvo;

namespace {
// Windows live on the GUI thread; other threads reach them as Windows lets
// them: a send waits for the GUI thread to run the procedure, a post is queued.
bool offGuiThread() {
    // Without an application there is no thread to compare with, and the calls run directly.
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() != app->thread();
}

LRESULT send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool unicode) {
    if (!offGuiThread()) return SendMessageInternal(hwnd, message, wParam, lParam, unicode);
    if (!FindWindowObject(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LRESULT r = 0;
    // The caller blocks until the GUI thread has run the procedure, which is what lets the lambda
    // use r and the parameters by reference. If the GUI thread is itself waiting for this thread,
    // neither goes on.
    QMetaObject::invokeMethod(
        pump(), [&] { r = SendMessageInternal(hwnd, message, wParam, lParam, unicode); }, Qt::BlockingQueuedConnection);
    return r;
}
}  // namespace

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return send(hwnd, message, wParam, lParam, false);
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return send(hwnd, message, wParam, lParam, true);
}

namespace {
BOOL post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool unicode) {
    if (hwnd == HWND_BROADCAST) {
        // Every top-level window gets a message of its own, with the parameters unchanged.
        for (HWND h : TopLevelWindows()) PostInternal(h, message, wParam, lParam);
        return TRUE;
    }
    if (hwnd && !GetWindowObject(hwnd)) return FALSE;
    // Character messages queue in UTF-16, as DispatchMessageW hands them on.
    if (!unicode && (message == WM_CHAR || message == WM_SYSCHAR)) wParam = convertChar(wParam, true);
    if (offGuiThread()) {
        // Captured by value, because this function has returned by the time the lambda runs. TRUE
        // therefore means handed over, not yet in the queue.
        QMetaObject::invokeMethod(
            pump(), [=] { PostInternal(hwnd, message, wParam, lParam); }, Qt::QueuedConnection);
        return TRUE;
    }
    PostInternal(hwnd, message, wParam, lParam);
    return TRUE;
}
}  // namespace

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return post(hwnd, message, wParam, lParam, false);
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return post(hwnd, message, wParam, lParam, true);
}

// The thread id is ignored and the message is queued without a window. dispatch has no procedure
// to call for it, so in general only a GetMessage or PeekMessage loop gets to see it.
BOOL PostThreadMessageA(DWORD, UINT message, WPARAM wParam, LPARAM lParam) {
    return post(0, message, wParam, lParam, false);
}

void PostQuitMessage(int exitCode) {
    // A flag, not a queued message, as on Windows: it comes after everything posted.
    auto& q = queue();
    // Read by take alone; the pump does not look at it. A second call before it is taken replaces
    // the exit code.
    q.quit = true;
    q.quitCode = exitCode;
}

// Returns 1 for a message, 0 for WM_QUIT and -1 on failure, so a loop that tests only for nonzero
// also runs on after an error.
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT lo, UINT hi) {
    if (!msg || (hwnd && hwnd != HWND(-1) && !GetWindowObject(hwnd))) return -1;
    if (!take(msg, hwnd, lo, hi, true, true)) return -1;  // no event loop to wait on
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL GetMessageA(MSG* msg, HWND hwnd, UINT lo, UINT hi) {
    BOOL r = GetMessageW(msg, hwnd, lo, hi);
    // Tested with r > 0 because after -1 msg may be null or not filled in.
    if (r > 0 && (msg->message == WM_CHAR || msg->message == WM_SYSCHAR)) msg->wParam = convertChar(msg->wParam, false);
    return r;
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT lo, UINT hi, UINT remove) {
    if (!msg) return FALSE;
    return take(msg, hwnd, lo, hi, (remove & PM_REMOVE) != 0, false) ? TRUE : FALSE;
}

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT lo, UINT hi, UINT remove) {
    BOOL r = PeekMessageW(msg, hwnd, lo, hi, remove);
    // Converts only the caller's copy; a message left in the queue stays in UTF-16.
    if (r && (msg->message == WM_CHAR || msg->message == WM_SYSCHAR)) msg->wParam = convertChar(msg->wParam, false);
    return r;
}

// Key messages already come with their WM_CHAR (made from Qt's text), so
// there is nothing to add here; TRUE for key messages as on Windows.
BOOL TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    return msg->message >= WM_KEYDOWN && msg->message <= WM_SYSKEYUP &&
           (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN);
}

namespace {
LRESULT dispatch(const MSG* msg, bool unicode) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER) {
        // Noted before the callback or the procedure runs, and also for timers without a window.
        MarkTimerDelivered(msg->hwnd, msg->wParam);
        if (msg->lParam) {
            auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
            // This path does not go through CallProcInternal, which otherwise marks the change.
            const ChangeAround change(msg->hwnd, WM_TIMER);
            proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
            return 0;
        }
    }
    // Messages posted without a window end here.
    if (!msg->hwnd) return 0;
    Window* w = GetWindowObject(msg->hwnd);
    if (!w) return 0;
    auto& q = queue();
    // Repeated here because messages dispatched by the pump never pass through take, which sets
    // the same two values.
    q.lastTime = msg->time;
    q.lastPos = DWORD(MAKELONG(WORD(msg->pt.x), WORD(msg->pt.y)));
    return CallProcInternal(w->proc, w->unicode, msg->hwnd, msg->message, msg->wParam, msg->lParam, unicode);
}
}  // namespace

LRESULT DispatchMessageA(const MSG* msg) { return dispatch(msg, false); }
LRESULT DispatchMessageW(const MSG* msg) { return dispatch(msg, true); }

BOOL WaitMessage() {
    if (!QCoreApplication::instance()) return FALSE;
    // Returns at once if something is queued. Otherwise any Qt event ends the wait, so the queue
    // may still be empty afterwards.
    if (queue().messages.empty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return TRUE;
}

// Zero means that no message has been taken yet, and the current time stands in.
DWORD GetMessageTime() { return queue().lastTime ? queue().lastTime : GetTickCount(); }
DWORD GetMessagePos() { return queue().lastPos ? queue().lastPos : cursorPosLParam(); }
BOOL InSendMessage() { return FALSE; }  // one thread: no message comes from another
