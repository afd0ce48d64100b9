// Input: Qt mouse, wheel, key and focus events become window messages; the
// key state table, mouse capture, focus and the active window.
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <cstring>

#include "platform/win32/window_internal.h"

namespace orvo {
namespace {

// The window handles here may outlive their windows, so they are passed through valid() before a
// message is sent to them. In keys, bit 0x80 means down and bit 0x01 is the toggle state. grabbed
// is a QPointer and turns null by itself when the widget is deleted.
struct InputState {
    BYTE keys[256] = {};
    HWND capture = 0;
    HWND focus = 0;
    // The window that last lost focus through a Qt event; DeliverFocus names it as the previous
    // holder when focus is 0 by the time the next window gains it.
    HWND lastLostFocus = 0;
    HWND active = 0;
    QPointer<QWidget> grabbed;
};

InputState& input() {
    static InputState s;
    return s;
}

// Only a change from up to down flips the toggle bit, so auto-repeat and repeated state updates
// leave it alone. Example from 0x00: press gives 0x81, a repeat keeps 0x81, release gives 0x01,
// the next press 0x80 and its release 0x00.
void setKey(int vk, bool down) {
    BYTE& k = input().keys[vk & 0xFF];
    if (down && !(k & 0x80)) k ^= 0x01;  // toggle on each press (Caps Lock and friends)
    k = BYTE(down ? (k | 0x80) : (k & ~0x80));
}

bool keyDown(int vk) { return (input().keys[vk & 0xFF] & 0x80) != 0; }

// Turns a handle whose window is gone into 0, so callers need to test for one value only.
HWND valid(HWND h) { return FindWindowObject(h) ? h : 0; }

// x goes in the low word and y in the high word, each cut to 16 bits with the sign kept in two's
// complement: (-1, 5) becomes 0x0005FFFF.
LPARAM pointParam(QPoint p) { return MAKELPARAM(WORD(short(p.x())), WORD(short(p.y()))); }

// Tells whether the key message carries the extended bit, which separates the grey navigation keys
// from the same keys on the number pad. On the pad only Enter and the slash are extended; Home
// typed there with Num Lock off is not.
bool extendedKey(int key, Qt::KeyboardModifiers mods) {
    if (mods & Qt::KeypadModifier) return key == Qt::Key_Enter || key == Qt::Key_Slash;
    switch (key) {
    case Qt::Key_Insert:
    case Qt::Key_Delete:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Print:
    case Qt::Key_NumLock: return true;
    }
    return false;
}

// The button a Qt event is about: message base (DOWN; UP = +1, DBLCLK = +2) and X button number.
bool buttonMessage(Qt::MouseButton b, UINT* base, WORD* xbutton) {
    *xbutton = 0;
    switch (b) {
    case Qt::LeftButton: *base = WM_LBUTTONDOWN; return true;
    case Qt::RightButton: *base = WM_RBUTTONDOWN; return true;
    case Qt::MiddleButton: *base = WM_MBUTTONDOWN; return true;
    case Qt::BackButton: *base = WM_XBUTTONDOWN, *xbutton = XBUTTON1; return true;
    case Qt::ForwardButton: *base = WM_XBUTTONDOWN, *xbutton = XBUTTON2; return true;
    default: return false;
    }
}

// The QPointer is null if the grabbing widget has been deleted; then there is nothing left to
// release.
void releaseGrab() {
    auto& s = input();
    if (s.grabbed) s.grabbed->releaseMouse();
    s.grabbed = nullptr;
}

// A popup (a menu, a list dropping down) takes the mouse, as a menu does: the
// window holding the capture loses it. Else a popup opened on a button-down
// eats the button-up, and the capture (a grab on X) keeps every later click.
// Watches only while a capture is held.
class PopupTakesCapture : public QObject {
public:
    // The filter object is created once and kept for the life of the process. Removing it when it
    // is not installed does nothing, so ReleaseCapture can call this without checking.
    static void Watch(bool on) {
        static PopupTakesCapture* watch = new PopupTakesCapture;
        if (!qApp) return;
        if (on) qApp->installEventFilter(watch);  // once: installing again moves it to the front
        else qApp->removeEventFilter(watch);
    }

private:
    bool eventFilter(QObject* o, QEvent* e) override {
        // A popup's Show comes before it grabs, so the release cannot undo its grab.
        if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget*>(o)->windowType() == Qt::Popup)
            ReleaseCapture();
        // The event is only observed and goes on to its receiver. ReleaseCapture removes this
        // filter while it is running, which Qt permits.
        return false;
    }
};

}  // namespace

// Called for each mouse, wheel and key event with the full modifier set, so a press or release
// that happened outside our windows is caught up with at the next event.
void UpdateModifierState(Qt::KeyboardModifiers m) {
    setKey(VK_SHIFT, m & Qt::ShiftModifier);
    setKey(VK_CONTROL, m & Qt::ControlModifier);
    setKey(VK_MENU, m & Qt::AltModifier);
}

void UpdateButtonState(Qt::MouseButtons b) {
    setKey(VK_LBUTTON, b & Qt::LeftButton);
    setKey(VK_RBUTTON, b & Qt::RightButton);
    setKey(VK_MBUTTON, b & Qt::MiddleButton);
    setKey(VK_XBUTTON1, b & Qt::BackButton);
    setKey(VK_XBUTTON2, b & Qt::ForwardButton);
}

// Reads the key table, not the event, so UpdateModifierState and UpdateButtonState must have run
// for the current event first.
WPARAM MouseKeyFlags() {
    WPARAM f = 0;
    if (keyDown(VK_LBUTTON)) f |= MK_LBUTTON;
    if (keyDown(VK_RBUTTON)) f |= MK_RBUTTON;
    if (keyDown(VK_MBUTTON)) f |= MK_MBUTTON;
    if (keyDown(VK_XBUTTON1)) f |= MK_XBUTTON1;
    if (keyDown(VK_XBUTTON2)) f |= MK_XBUTTON2;
    if (keyDown(VK_SHIFT)) f |= MK_SHIFT;
    if (keyDown(VK_CONTROL)) f |= MK_CONTROL;
    return f;
}

// Returns 0 for a key without a virtual key code. The keypad is tried first because Qt uses the
// same key value for both places: Key_5 is VK_NUMPAD5 with the keypad modifier and '5' without it.
// Keypad keys not listed there, such as Home with Num Lock off, fall through to the general
// mapping.
int VirtualKeyFromQt(int key, Qt::KeyboardModifiers mods) {
    if (mods & Qt::KeypadModifier) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9) return VK_NUMPAD0 + (key - Qt::Key_0);
        switch (key) {
        case Qt::Key_Asterisk: return VK_MULTIPLY;
        case Qt::Key_Plus: return VK_ADD;
        case Qt::Key_Minus: return VK_SUBTRACT;
        case Qt::Key_Period:
        case Qt::Key_Comma: return VK_DECIMAL;
        case Qt::Key_Slash: return VK_DIVIDE;
        case Qt::Key_Enter: return VK_RETURN;
        }
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Select: return VK_SELECT;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Execute: return VK_EXECUTE;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Meta: return VK_LWIN;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_VolumeMute: return VK_VOLUME_MUTE;
    case Qt::Key_VolumeDown: return VK_VOLUME_DOWN;
    case Qt::Key_VolumeUp: return VK_VOLUME_UP;
    case Qt::Key_MediaNext: return VK_MEDIA_NEXT_TRACK;
    case Qt::Key_MediaPrevious: return VK_MEDIA_PREV_TRACK;
    case Qt::Key_MediaStop: return VK_MEDIA_STOP;
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause:
    case Qt::Key_MediaTogglePlayPause: return VK_MEDIA_PLAY_PAUSE;
    // US layout punctuation keys (shifted forms share the key).
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return VK_OEM_PLUS;
    case Qt::Key_Comma:
    case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Period:
    case Qt::Key_Greater: return VK_OEM_PERIOD;
    case Qt::Key_Slash:
    case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return VK_OEM_7;
    // Shifted digits on a US layout.
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    }
    return 0;
}

// Turns one Qt mouse event into the Windows sequence: hit test, activation on a press, cursor,
// then the mouse message itself. Key state and cursor position are updated before any early
// return, so they stay current even when no message is sent. Handlers may destroy the target,
// hence the repeated lookups after sends.
void DeliverMouse(HWND hwnd, QMouseEvent* e, MouseAction action) {
    UpdateModifierState(e->modifiers());
    UpdateButtonState(e->buttons());
    QPoint global = e->globalPosition().toPoint();
    SetTrackedCursorPos(global);
    e->accept();
    HWND capture = valid(input().capture);
    // The capture holder gets the event wherever the pointer is, and the hit test, activation and
    // cursor steps below are skipped for it.
    HWND target = capture ? capture : hwnd;
    Window* w = FindWindowObject(target);
    if (!w || !w->client) return;
    NoteCursorWindow(target);
    // Coordinates in the target's client area; Qt's own position when it is the receiver.
    QPoint local = target == hwnd ? e->position().toPoint() : w->client->mapFromGlobal(global);
    UINT msg = WM_MOUSEMOVE;
    WORD xbutton = 0;
    if (action != MouseAction::Move) {
        UINT base;
        // A button with no Windows counterpart is accepted and dropped.
        if (!buttonMessage(e->button(), &base, &xbutton)) return;
        msg = base;
        if (action == MouseAction::Release) msg = base + 1;
        // Without CS_DBLCLKS the window class sees the second press as another plain button-down.
        if (action == MouseAction::DoubleClick && (w->cls->style & CS_DBLCLKS)) msg = base + 2;
    }
    bool pressing = action == MouseAction::Press || action == MouseAction::DoubleClick;
    if (!capture && (pressing || action == MouseAction::Move)) {
        LRESULT hit = SendMessageInternal(target, WM_NCHITTEST, 0, pointParam(global), true);
        if (!FindWindowObject(target)) return;
        if (hit == HTNOWHERE) hit = HTCLIENT;  // a synthetic event outside the widget's screen rect
        if (pressing) {
            HWND top = GetAncestor(target, GA_ROOT);
            LRESULT ma =
                SendMessageInternal(target, WM_MOUSEACTIVATE, WPARAM(top), MAKELPARAM(WORD(hit), WORD(msg)), true);
            if (!FindWindowObject(target)) return;
            // The window's answer decides about activation; a root that is already active is not
            // activated again.
            if ((ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT) && top && GetActiveWindow() != top) SetActiveWindow(top);
            SendMessageInternal(target, WM_SETCURSOR, WPARAM(target), MAKELPARAM(WORD(hit), WORD(msg)), true);
            // An "eat" answer stops the button message only; activation and the cursor message
            // have taken place by now.
            if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return;
        } else {
            SendMessageInternal(target, WM_SETCURSOR, WPARAM(target), MAKELPARAM(WORD(hit), WORD(msg)), true);
        }
        // w may dangle from here on; the message and the client position were worked out before
        // the first send, so it is no longer needed.
        if (!FindWindowObject(target)) return;
    }
    WPARAM wp = MouseKeyFlags();
    // X button messages carry the button number in the high word beside the flags: pressing the
    // back button alone gives 0x00010020.
    if (xbutton) wp = MAKEWPARAM(WORD(wp), xbutton);
    SendMessageInternal(target, msg, wp, pointParam(local), true);
}

// Wheel messages go to the window under the event, not to the capture holder, and carry screen
// coordinates where the button messages carry client ones.
void DeliverWheel(HWND hwnd, QWheelEvent* e) {
    UpdateModifierState(e->modifiers());
    UpdateButtonState(e->buttons());
    QPoint global = e->globalPosition().toPoint();
    SetTrackedCursorPos(global);
    e->accept();
    if (!FindWindowObject(hwnd)) return;
    WORD flags = WORD(MouseKeyFlags());
    QPoint d = e->angleDelta();  // eighths of a degree: 120 per notch, as WHEEL_DELTA
    // One notch away from the user is 120, so without flags wParam is 0x00780000. A move on both
    // axes sends two messages.
    if (d.y())
        SendMessageInternal(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(flags, WORD(short(d.y()))), pointParam(global), true);
    // The vertical handler may have destroyed the window. The sign is flipped because
    // WM_MOUSEHWHEEL counts movement to the right as positive.
    if (d.x() && FindWindowObject(hwnd))
        SendMessageInternal(hwnd, WM_MOUSEHWHEEL, MAKEWPARAM(flags, WORD(short(-d.x()))), pointParam(global), true);
}

// Sends the key message and then, on a press, one character message per UTF-16 unit of the text.
// The key table is brought up to date first, so a handler that calls GetKeyState sees this key
// already changed.
void DeliverKey(HWND hwnd, QKeyEvent* e, bool down) {
    e->accept();
    Qt::KeyboardModifiers mods = e->modifiers();
    int vk = VirtualKeyFromQt(e->key(), mods);
    // Qt reports a modifier key's own press before its modifier bit is set.
    if (vk == VK_SHIFT) mods = down ? (mods | Qt::ShiftModifier) : (mods & ~Qt::ShiftModifier);
    if (vk == VK_CONTROL) mods = down ? (mods | Qt::ControlModifier) : (mods & ~Qt::ControlModifier);
    if (vk == VK_MENU) mods = down ? (mods | Qt::AltModifier) : (mods & ~Qt::AltModifier);
    UpdateModifierState(mods);
    // For Shift, Ctrl and Alt this repeats what UpdateModifierState has just done; setKey ignores
    // the repeat, so the toggle bit flips once.
    if (vk) setKey(vk, down);
    // Alt's own release has lost its modifier bit above, so the key code is tested as well.
    bool alt = (mods & Qt::AltModifier) || vk == VK_MENU;
    bool ctrl = (mods & Qt::ControlModifier) != 0;
    // Alt alone makes a system key, Ctrl+Alt does not, and F10 is one even without Alt.
    bool sys = (alt && !ctrl) || vk == VK_F10;
    UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    quint32 scan = e->nativeScanCode();
    if (scan > 8) scan -= 8;  // X11 key codes are the PC scan codes plus 8
    // The low word is the repeat count, fixed at 1, and bits 16 to 23 are the scan code. Example:
    // the A key has X11 code 38, so scan 30 and lParam 0x001E0001 on the press, 0x401E0001 on an
    // auto-repeat and 0xC01E0001 on the release.
    DWORD lp = 1 | ((scan & 0xFF) << 16);
    if (extendedKey(e->key(), mods)) lp |= 1u << 24;
    // Bit 29 says that Alt is held. It follows Alt and not sys, so F10 alone leaves it clear.
    if (alt && !ctrl) lp |= 1u << 29;
    if (down && e->isAutoRepeat()) lp |= 1u << 30;
    // A release reports the key as down before (bit 30) and going up now (bit 31).
    if (!down) lp |= (1u << 30) | (1u << 31);
    if (!FindWindowObject(hwnd)) return;
    // A key without a virtual key code sends no key message, but its text below is still
    // delivered.
    if (vk) SendMessageInternal(hwnd, msg, WPARAM(vk), LPARAM(lp), true);
    if (!down) return;
    QString text = e->text();
    // Ctrl+letter is a control character on Windows even where Qt gives no text.
    if (text.isEmpty() && ctrl && !alt && vk >= 'A' && vk <= 'Z') text = QString(QChar(ushort(vk - 'A' + 1)));
    for (QChar ch : text) {
        // The key handler or an earlier character may have closed the window.
        if (!FindWindowObject(hwnd)) return;
        if (ch.unicode() == 0) continue;
        SendMessageInternal(hwnd, sys ? WM_SYSCHAR : WM_CHAR, WPARAM(ch.unicode()), LPARAM(lp), true);
    }
}

// Brings Qt's focus events in line with the focus recorded here. Changes made by SetFocus are
// recorded before Qt reports them, so their events stop at the first comparison in either branch
// and no message is sent twice.
void DeliverFocus(HWND hwnd, bool in) {
    auto& s = input();
    if (!FindWindowObject(hwnd)) return;
    if (in) {
        if (s.focus == hwnd) return;
        HWND old = valid(s.focus);
        // Recorded before WM_KILLFOCUS goes out, so GetFocus in that handler returns the new
        // window.
        s.focus = hwnd;
        if (old) SendMessageInternal(old, WM_KILLFOCUS, WPARAM(hwnd), 0, true);
        // The handler of WM_KILLFOCUS may have moved the focus on; then this window never had it.
        if (s.focus == hwnd)
            SendMessageInternal(hwnd, WM_SETFOCUS, WPARAM(old ? old : valid(s.lastLostFocus)), 0, true);
        return;
    }
    if (s.focus != hwnd) return;
    // During a focus change Qt already reports the widget that gets it.
    HWND next = HwndFromWidget(QApplication::focusWidget());
    // Focus is still inside the same window, so nothing was lost.
    if (next == hwnd) return;
    s.focus = 0;
    // The focus-in that follows finds focus at 0: it sends no second WM_KILLFOCUS and takes the
    // previous window from here.
    s.lastLostFocus = hwnd;
    SendMessageInternal(hwnd, WM_KILLFOCUS, WPARAM(next), 0, true);
}

// Records that a top-level window became active or inactive and sends WM_NCACTIVATE, then
// WM_ACTIVATE with other in lParam. A call that repeats the window's present state does nothing,
// so several callers may report the same change.
void NoteActivation(HWND top, bool active, HWND other) {
    Window* w = FindWindowObject(top);
    if (!w || w->active == active) return;
    w->active = active;
    // A window that goes inactive clears the record only if it still holds it, so a newer active
    // window is not lost.
    if (active) input().active = top;
    else if (input().active == top) input().active = 0;
    SendMessageInternal(top, WM_NCACTIVATE, active, 0, true);
    if (FindWindowObject(top))
        SendMessageInternal(top, WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, LPARAM(other), true);
}

// Takes capture, focus and active state away from hwnd; capture and focus also when one of its
// descendants holds them. It sends messages only to windows that still resolve, so it has to run
// before their handles are freed.
void ForgetWindowInput(HWND hwnd) {
    auto& s = input();
    HWND cap = valid(s.capture);
    if (cap && (cap == hwnd || IsChild(hwnd, cap))) ReleaseCapture();
    HWND f = valid(s.focus);
    if (f && (f == hwnd || IsChild(hwnd, f))) {
        // Cleared before clearFocus below, so the focus-out event from Qt no longer matches and
        // sends no second WM_KILLFOCUS.
        s.focus = 0;
        SendMessageInternal(f, WM_KILLFOCUS, 0, 0, true);
        // Looked up only now, since the WM_KILLFOCUS handler may have destroyed the window.
        if (Window* fw = FindWindowObject(f); fw && fw->client && fw->client->hasFocus()) fw->client->clearFocus();
    }
    if (s.active == hwnd) s.active = 0;
    if (s.lastLostFocus == hwnd) s.lastLostFocus = 0;
}

}  // namespace orvo

using namespace orvo;

// Returns the previous holder, or 0 if there was none or the call was refused. Setting the capture
// to the window that has it changes nothing and sends nothing.
HWND SetCapture(HWND hwnd) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    if (!IsWindowVisible(hwnd)) {
        // A hidden window could never release what it holds: refused.
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& s = input();
    HWND old = valid(s.capture);
    if (old == hwnd) return old;
    s.capture = hwnd;
    // The old widget's grab is given up before the new one is taken, as grabbed remembers one
    // widget only.
    releaseGrab();
    PopupTakesCapture::Watch(true);
    // With no Qt grab, on the offscreen platform or with an invisible client, capture still works
    // for events that reach our windows, because DeliverMouse redirects them by the recorded
    // handle.
    if (w->client && w->client->isVisible() && QGuiApplication::platformName() != QLatin1String("offscreen")) {
        w->client->grabMouse();
        s.grabbed = w->client;
    }
    // Sent last, so the losing window finds the new capture in place and its handle in lParam.
    if (old) SendMessageInternal(old, WM_CAPTURECHANGED, 0, LPARAM(hwnd), true);
    return old;
}

BOOL ReleaseCapture() {
    auto& s = input();
    HWND old = valid(s.capture);
    // Cleared before the message, so GetCapture in the handler returns 0 and a nested
    // ReleaseCapture does not notify again.
    s.capture = 0;
    releaseGrab();
    PopupTakesCapture::Watch(false);
    if (old) SendMessageInternal(old, WM_CAPTURECHANGED, 0, 0, true);
    return TRUE;
}

HWND GetCapture() { return valid(input().capture); }

HWND GetFocus() { return valid(input().focus); }

// Moves the focus at once, without waiting for Qt's events; hwnd 0 takes it from every window.
// Returns the previous holder, or 0 if there was none or hwnd is invalid.
HWND SetFocus(HWND hwnd) {
    auto& s = input();
    Window* w = nullptr;
    if (hwnd && !(w = GetWindowObject(hwnd))) return 0;
    HWND old = valid(s.focus);
    if (old == hwnd) return old;
    s.focus = hwnd;  // Qt's focus events for this change are ours already
    if (old) SendMessageInternal(old, WM_KILLFOCUS, WPARAM(hwnd), 0, true);
    if (hwnd) {
        // Looked up again because the WM_KILLFOCUS handler may have destroyed the window.
        if ((w = FindWindowObject(hwnd)) && w->client) w->client->setFocus(Qt::OtherFocusReason);
        // Skipped if a handler has given the focus to another window in the meantime.
        if (s.focus == hwnd) SendMessageInternal(hwnd, WM_SETFOCUS, WPARAM(old), 0, true);
    } else if (Window* ow = FindWindowObject(old); ow && ow->client && ow->client->hasFocus()) {
        ow->client->clearFocus();
    }
    return old;
}

HWND GetActiveWindow() {
    // Ours first: Qt's activation follows a request asynchronously.
    if (HWND h = valid(input().active)) return h;
    if (QWidget* a = QApplication::activeWindow()) return HwndFromWidget(a);
    return 0;
}

// Activates the root window of hwnd and returns the window that was active before. Qt is only
// asked here and follows later; the activation messages go out at once, to the old window first.
HWND SetActiveWindow(HWND hwnd) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    HWND top = GetAncestor(hwnd, GA_ROOT);
    HWND old = GetActiveWindow();
    if (Window* tw = FindWindowObject(top); tw && tw->frame && tw->frame->isVisible()) tw->frame->activateWindow();
    if (old != top) {
        if (old) NoteActivation(old, false, top);
        NoteActivation(top, true, old);
    }
    // Needed beside NoteActivation, which returns early without recording anything when the
    // window's active flag is already set.
    input().active = top;
    return old;
}

// Active and foreground window are the same thing here.
HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL SetForegroundWindow(HWND hwnd) {
    if (!GetWindowObject(hwnd)) return FALSE;
    SetActiveWindow(hwnd);
    // Looked up after the activation, whose handlers may have destroyed the window.
    if (Window* w = FindWindowObject(GetAncestor(hwnd, GA_ROOT)); w && w->frame) w->frame->raise();
    return TRUE;
}

// The left and right codes are folded into the common one, since only that is recorded. Down sets
// the top bit, which makes the result negative; a Caps Lock that is on and released gives 1, one
// that is on and held 0x8001.
SHORT GetKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) vk = VK_SHIFT;
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) vk = VK_CONTROL;
    if (vk == VK_LMENU || vk == VK_RMENU) vk = VK_MENU;
    BYTE k = input().keys[vk];
    return SHORT(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

// Down if either the key table or Qt's live state says so, which covers a modifier or button
// pressed since the last event. The live state can add a press but not take one away, and the
// toggle bit is not returned.
SHORT GetAsyncKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    bool down = GetKeyState(vk) < 0;
    // Where the platform knows the live state, it counts too.
    if (QGuiApplication::platformName() != QLatin1String("offscreen") && QCoreApplication::instance()) {
        Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
        Qt::MouseButtons b = QGuiApplication::mouseButtons();
        switch (vk) {
        case VK_SHIFT:
        case VK_LSHIFT:
        case VK_RSHIFT: down = down || (m & Qt::ShiftModifier); break;
        case VK_CONTROL:
        case VK_LCONTROL:
        case VK_RCONTROL: down = down || (m & Qt::ControlModifier); break;
        case VK_MENU:
        case VK_LMENU:
        case VK_RMENU: down = down || (m & Qt::AltModifier); break;
        case VK_LBUTTON: down = down || (b & Qt::LeftButton); break;
        case VK_RBUTTON: down = down || (b & Qt::RightButton); break;
        case VK_MBUTTON: down = down || (b & Qt::MiddleButton); break;
        }
    }
    return SHORT(down ? 0x8000 : 0);
}

// The caller's buffer must hold 256 bytes. The entries for the left and right Shift, Ctrl and Alt
// codes stay 0, as only the common codes are recorded.
BOOL GetKeyboardState(BYTE* state) {
    if (!state) return FALSE;
    std::memcpy(state, input().keys, 256);
    return TRUE;
}

UINT GetDoubleClickTime() {
    // The cast also yields null when no application object exists or it is not a QApplication;
    // then 500 ms is returned.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return UINT(app->doubleClickInterval());
    return 500;
}

// Gives the unshifted character of a key, or 0 for a key without an entry. Digit and letter codes
// equal their ASCII characters, so they pass through, letters in upper case; VK_NUMPAD7 becomes
// '7'.
UINT MapVirtualKeyA(UINT code, UINT type) {
    if (type != 2) return 0;  // only MAPVK_VK_TO_CHAR
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || code == VK_SPACE) return code;
    if (code >= UINT(VK_NUMPAD0) && code <= UINT(VK_NUMPAD9)) return '0' + (code - VK_NUMPAD0);
    switch (code) {
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT:
    case VK_OEM_MINUS: return '-';
    case VK_DECIMAL:
    case VK_OEM_PERIOD: return '.';
    case VK_DIVIDE:
    case VK_OEM_2: return '/';
    case VK_OEM_PLUS: return '=';
    case VK_OEM_COMMA: return ',';
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_RETURN: return 13;
    case VK_ESCAPE: return 27;
    }
    return 0;
}
