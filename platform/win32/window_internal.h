// Platform-internal: the window objects behind HWNDs and the Qt widgets that
// carry them. Includes Qt; not for kivra/velkor.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QKeyEvent>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include "platform/win32/winuser.h"

class QCursor;
class QFont;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QScrollBar;
class QWheelEvent;

namespace orvo {

// A QApplication (Widgets) is needed, not only a QGuiApplication: windows are
// widgets. qtapp.h's EnsureGuiApplication makes a QApplication when none
// exists; this checks that what exists can carry widgets.
bool EnsureWidgetsApplication();

struct Window;

// Built-in classes (EDIT) make their own client widget and procedure.
using ClientFactory = QWidget* (*)(Window* w, QWidget* parent);

struct WindowClass {
    std::u16string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    bool unicode = false;
    int clsExtra = 0;
    int wndExtra = 0;
    HINSTANCE instance = 0;
    HICON icon = 0;
    HICON iconSmall = 0;
    HCURSOR cursor = 0;
    HBRUSH background = 0;
    std::u16string menuName;
    std::vector<uint8_t> extra;
    bool system = false;
    ClientFactory makeClient = nullptr;
};

// One scroll bar of a window, in Win32 terms; the QScrollBar only shows it.
struct ScrollState {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    bool shown = false;
    bool enabled = true;
    bool tracking = false;
    QPointer<QScrollBar> bar;
};

// A number drawn afresh, process-wide, for each change it marks.
uint64_t NextChangeSerial();
// The last number drawn: unchanged across some work, nothing was marked meanwhile.
uint64_t LatestChangeSerial();

struct Window {
    HWND hwnd = 0;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    bool unicode = false;  // the current procedure takes UTF-16 text
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    HINSTANCE instance = 0;
    HWND parent = 0;  // child windows
    HWND owner = 0;   // top-level windows
    std::vector<uint8_t> extra;
    std::u16string text;
    QPointer<QWidget> frame;   // the whole window (non-client parts drawn here)
    QPointer<QWidget> client;  // the client area; children are its widgets
    bool foreign = false;      // a program's QWidget wrapped as a parent
    bool created = false;      // WM_CREATE has run
    bool destroying = false;
    // Painting: the client pixels and the part still to repaint.
    QImage backing;
    // Painted straight to the screen since (CS_PAINTSWHOLEUPDATE): client parts
    // whose pixels in `backing` are older than those shown.
    QRegion stale;
    QImage* paintTarget = nullptr;  // what the window's DCs draw on during such a paint
    bool syncing = false;           // painting such parts into `backing` for a reader
    // Invalid client parts that Qt cannot show (outside a parent): painted once
    // shown or read, with the erase they were asked with.
    QRegion hidden;
    bool hiddenErase = false;
    QRegion update;
    uint64_t updateSerial = 0;  // additions to update, and scrolls
    bool erase = false;
    bool inQtPaint = false;
    QRegion dirtyInPaint;
    std::vector<HDC> dcs;  // GetDC handles not yet released
    HDC ownDC = 0;         // CS_OWNDC
    QSize clientSize{-1, -1};
    QSize wantOuter;  // a decorated top-level's size with its frame, applied once Qt knows the frame
    ScrollState hscroll, vscroll;
    HMENU menu = 0;
    HFONT font = 0;
    HCURSOR lastCursor = 0;
    bool active = false;
    QPoint lastMove{-32768, -32768};  // the last WM_MOVE position sent
    std::shared_ptr<void> control;    // built-in class state (EDIT)
    // Drawn afresh whenever a message other than painting reaches this
    // window or one inside it: what its procedure keeps may have changed.
    uint64_t changed = NextChangeSerial();
    uint64_t* alsoChanged = nullptr;  // a watcher's copy (WatchWindowChanges)
    ~Window();
};

// Keeps *target equal to the window's change number from now on (equal
// readings: no message but painting reached it or any window inside it in
// between), until the window dies or the watch is stopped.
void WatchWindowChanges(HWND hwnd, uint64_t* target);
void StopWatchingWindowChanges(HWND hwnd, const uint64_t* target);  // only that watch

// Lookups. GetWindowObject sets ERROR_INVALID_WINDOW_HANDLE on a bad handle.
Window* GetWindowObject(HWND hwnd);
Window* FindWindowObject(HWND hwnd);  // no error set
// The window a widget belongs to (walking up its Qt parents), 0 when none.
HWND HwndFromWidget(const QWidget* widget);
// Wraps a program's QWidget so it can parent or own our windows. The same
// widget gives the same HWND; the handle dies with the widget.
HWND WindowFromWidget(QWidget* widget);
// The widget of a window (the whole window), to embed it in Qt layouts.
QWidget* WidgetFromWindow(HWND hwnd);
QWidget* ClientWidgetOf(HWND hwnd);
std::vector<HWND> ChildrenOf(HWND hwnd);  // direct children, in z-order bottom-up
std::vector<HWND> TopLevelWindows();

// Classes.
std::shared_ptr<WindowClass> FindClass(const std::u16string& name, HINSTANCE instance);
std::shared_ptr<WindowClass> FindClassAtom(ATOM atom);
void RegisterSystemClass(std::shared_ptr<WindowClass> cls);
void EnsureSystemClasses();
std::u16string ClassNameFromArg(LPCSTR name);
std::u16string ClassNameFromArgW(LPCWSTR name);

// Procedures and messages.
void NoteProcCharset(WNDPROC proc, bool unicode);
bool ProcIsUnicode(WNDPROC proc, bool fallback);
// Sends through the window's current procedure; text parameters are in
// UTF-16 when fromUnicode, else ANSI, and converted for the procedure.
LRESULT SendMessageInternal(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool fromUnicode);
LRESULT CallProcInternal(WNDPROC proc, bool procUnicode, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                         bool fromUnicode);
LRESULT DefWindowProcInternal(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool unicode);
void PostInternal(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void RemovePostedMessages(const std::function<bool(const MSG&)>& match);
bool HasPostedMessage(const std::function<bool(const MSG&)>& match);
// Sends WM_COMMAND(id, code) from a child control to its parent.
void NotifyParent(HWND child, WORD code);

// The widgets behind a window (window_widgets.cpp).
QWidget* MakeFrameWidget(Window* w, QWidget* parent, Qt::WindowFlags flags);
QWidget* MakeClientWidget(Window* w, QWidget* parent);

// Geometry and layout.
void LayoutWindow(HWND hwnd);  // places client and scroll bars; sends WM_SIZE on change
void NotifyMove(HWND hwnd);    // WM_MOVE when the client origin moved since the last one
QRect ClientRectInFrame(const Window* w);
bool IsTopLevel(const Window* w);
void ApplyTopLevelFlags(Window* w);

// Painting.
void InvalidateClient(Window* w, const QRegion& region, bool erase);
void PaintClient(HWND hwnd, QWidget* widget, const QRegion& exposed);  // from paintEvent
void ResizeBacking(Window* w, QSize size);
void ReleaseWindowDCs(Window* w);
void PaintFrame(Window* w, QWidget* frame);  // non-client borders

// Input (from the widgets' event handlers).
enum class MouseAction { Press, Release, DoubleClick, Move };
void DeliverMouse(HWND hwnd, QMouseEvent* event, MouseAction action);
void DeliverWheel(HWND hwnd, QWheelEvent* event);
// Sends WM_(SYS)KEYDOWN/UP and, for a press, WM_(SYS)CHAR for its text.
void DeliverKey(HWND hwnd, QKeyEvent* event, bool down);
void DeliverFocus(HWND hwnd, bool in);
// A window's widget: Tab and Shift+Tab go to its key handler (and so to the
// window procedure) like any other key, not to Qt's focus chain.
template <class Widget>
class TabKeysToWindow : public Widget {
public:
    using Widget::Widget;

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
                this->keyPressEvent(k);
                return true;
            }
        }
        return Widget::event(e);
    }
};
int VirtualKeyFromQt(int key, Qt::KeyboardModifiers modifiers);
void UpdateModifierState(Qt::KeyboardModifiers modifiers);
void UpdateButtonState(Qt::MouseButtons buttons);
WPARAM MouseKeyFlags();
void ForgetWindowInput(HWND hwnd);  // capture, focus and cursor window of a dying window
void SetTrackedCursorPos(QPoint global);
void NoteCursorWindow(HWND hwnd);
// A top-level window became active or inactive (Qt's activation or
// SetActiveWindow): WM_NCACTIVATE and WM_ACTIVATE, once per change.
void NoteActivation(HWND top, bool active, HWND other);  // the window under the mouse, for SetCursor

// Timers, scroll bars, menus, EDIT.
void KillWindowTimers(HWND hwnd);
void MarkTimerDelivered(HWND hwnd, UINT_PTR id);
void LayoutScrollBars(Window* w, const QRect& clientInFrame);
void DestroyScrollBars(Window* w);
QWidget* MakeEditClient(Window* w, QWidget* parent);
LRESULT EditWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Cursors as Qt sees them (nullptr for a stale handle).
const QCursor* CursorFromHandle(HCURSOR cursor);

// Popup menus: tests and hosts can watch a menu before it runs (to pick an
// item without a person); the observer runs just before QMenu::exec.
void SetPopupMenuObserver(std::function<void(QMenu*)> observer);

// Converts text for A/W boundaries.
std::u16string WideFromAnsi(LPCSTR text, int length = -1);
std::string AnsiFromWide(const std::u16string& text);

}  // namespace orvo
