// DefWindowProc: what a window does with the messages its procedure passes on,
// and the window-text calls built on WM_SETTEXT/WM_GETTEXT.
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <cstring>

#include "platform/win32/window_internal.h"

namespace orvo {
namespace {

// Gives windows their default behaviour for messages their procedures don't handle, and offers the
// text calls as wrappers that send messages. The A and W entry points meet in
// DefWindowProcInternal, where the unicode flag decides how text pointers in lp are read and
// written. Window text is held as UTF-16 in w->text and converted only at the ANSI edge. Cursor,
// wheel and mouse-activation messages travel up through child windows by being sent to the parent,
// so a parent's procedure can answer for its children.
template <class Ch>
LRESULT copyOut(const std::basic_string<Ch>& text, WPARAM size, LPARAM buffer) {
    auto* out = reinterpret_cast<Ch*>(buffer);
    if (!out || size == 0) return 0;
    size_t n = std::min(text.size(), size_t(size) - 1);
    std::memcpy(out, text.data(), n * sizeof(Ch));
    out[n] = 0;
    return LRESULT(n);
}

void setText(Window* w, const std::u16string& text) {
    w->text = text;
    // A window without a frame just stores the text, and a foreign widget's title is left alone.
    if (!w->frame || w->foreign) return;
    if (IsTopLevel(w)) w->frame->setWindowTitle(QString::fromStdU16String(text));
    else w->frame->update();  // a child caption shows it
}

LRESULT hitTest(Window* w, LPARAM lp) {
    if (!w->frame) return HTNOWHERE;
    // The point arrives in screen coordinates. The signed macros matter because a monitor left of
    // or above the primary one gives negative values.
    QPoint global(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
    QPoint p = w->frame->mapFromGlobal(global);
    if (!w->frame->rect().contains(p)) return HTNOWHERE;
    if (w->client && w->client->geometry().contains(p)) return HTCLIENT;
    if (w->vscroll.shown && w->vscroll.bar && w->vscroll.bar->geometry().contains(p)) return HTVSCROLL;
    if (w->hscroll.shown && w->hscroll.bar && w->hscroll.bar->geometry().contains(p)) return HTHSCROLL;
    // WS_CAPTION is two bits, so both must be set; WS_BORDER alone is not a caption. With the
    // client top at 30 and a frame of 4, y from 4 to 29 is caption and 0 to 3 is border.
    if (w->client && p.y() < w->client->geometry().top() && (w->style & WS_CAPTION) == WS_CAPTION &&
        p.y() >= GetSystemMetrics(SM_CYFRAME))
        return HTCAPTION;
    return HTBORDER;
}

HBRUSH backgroundBrush(const Window* w) {
    HBRUSH b = w->cls->background;
    // COLOR_xxx + 1 stands for the system colour.
    if (b && b <= HBRUSH(COLOR_MENUBAR + 1)) return GetSysColorBrush(int(b) - 1);
    return b;
}

}  // namespace

LRESULT DefWindowProcInternal(HWND h, UINT m, WPARAM wp, LPARAM lp, bool unicode) {
    Window* w = GetWindowObject(h);
    if (!w) return 0;
    switch (m) {
    case WM_NCCREATE: {
        if (lp) {
            if (unicode) {
                auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
                // The name may be a resource ordinal rather than a pointer, and must not be read
                // as text then.
                if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) setText(w, cs->lpszName);
            } else {
                auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
                if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) setText(w, WideFromAnsi(cs->lpszName));
            }
        }
        // Zero here would make window creation fail.
        return TRUE;
    }
    case WM_CLOSE: DestroyWindow(h); return 0;
    case WM_SETTEXT:
        if (!lp) setText(w, u"");
        else
            setText(w, unicode ? std::u16string(reinterpret_cast<LPCWSTR>(lp))
                               : WideFromAnsi(reinterpret_cast<LPCSTR>(lp)));
        return TRUE;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        // A program's widget keeps its own title.
        if (w->foreign && w->frame) w->text = w->frame->windowTitle().toStdU16String();
        // The length leaves out the terminator and counts units of the caller's charset: bytes for
        // ANSI, UTF-16 units otherwise.
        if (m == WM_GETTEXTLENGTH) return unicode ? LRESULT(w->text.size()) : LRESULT(AnsiFromWide(w->text).size());
        return unicode ? copyOut(w->text, wp, lp) : copyOut(AnsiFromWide(w->text), wp, lp);
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The empty paint validates the update region; without it Windows would keep asking for
        // WM_PAINT.
        if (BeginPaint(h, &ps)) EndPaint(h, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH b = backgroundBrush(w);
        // Zero reports that the background was not erased, either for lack of a class brush or of
        // a device context in wp.
        if (!b || !wp) return 0;
        RECT r;
        GetClientRect(h, &r);
        FillRect(HDC(wp), &r, b);
        return 1;
    }
    case WM_SETCURSOR: {
        // The parent has the first say, then the class cursor in the client area.
        if (!IsTopLevel(w) && w->parent && SendMessageInternal(w->parent, WM_SETCURSOR, wp, lp, unicode)) return TRUE;
        // The parent's handler may have destroyed this window during the send, so the old pointer
        // can't be trusted and is looked up again.
        if (!(w = FindWindowObject(h))) return FALSE;
        // Hit codes can be negative: HTERROR is -2 and arrives as 0xFFFE, so it matches only after
        // the cast to short.
        short hit = short(LOWORD(lp));
        if (hit == HTCLIENT) {
            if (w->cls->cursor) SetCursor(w->cls->cursor);
            // Without a class cursor the current one stays, and FALSE lets the sender carry on.
            return w->cls->cursor ? TRUE : FALSE;
        }
        if (hit == HTERROR && HIWORD(lp) >= WM_LBUTTONDOWN && HIWORD(lp) <= WM_XBUTTONDOWN) MessageBeep(0);
        SetCursor(LoadCursorA(0, IDC_ARROW));
        return TRUE;
    }
    case WM_MOUSEACTIVATE:
        if (!IsTopLevel(w) && w->parent) {
            LRESULT r = SendMessageInternal(w->parent, m, wp, lp, unicode);
            // Any nonzero answer from the parent stands; zero falls back to activating.
            if (r) return r;
        }
        return MA_ACTIVATE;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        // Unhandled wheel turns go up to the parent.
        if (!IsTopLevel(w) && w->parent) return SendMessageInternal(w->parent, m, wp, lp, unicode);
        return 0;
    case WM_NCHITTEST: return hitTest(w, lp);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        // The colours go into the control's device context, while the returned brush is for its
        // background, so both must use the same system colour.
        SetTextColor(HDC(wp), GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(HDC(wp), GetSysColor(COLOR_WINDOW));
        return LRESULT(GetSysColorBrush(COLOR_WINDOW));
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORSCROLLBAR:
        SetTextColor(HDC(wp), GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(HDC(wp), GetSysColor(COLOR_3DFACE));
        return LRESULT(GetSysColorBrush(COLOR_3DFACE));
    case WM_SETREDRAW:
        if (w->frame && !w->foreign) w->frame->setUpdatesEnabled(wp != FALSE);
        return 0;
    case WM_NCACTIVATE: return TRUE;
    case WM_ACTIVATE:
        // An activated window takes the keyboard focus unless one of its own has it.
        if (LOWORD(wp) != WA_INACTIVE && IsTopLevel(w) && !w->foreign) {
            HWND f = GetFocus();
            // Focus already on this window or a child is kept, so activation doesn't pull it out
            // of an edit field.
            if (f != h && !IsChild(h, f)) SetFocus(h);
        }
        return 0;
    case WM_CANCELMODE:
        if (GetCapture() == h) ReleaseCapture();
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 closes a top-level window.
        if (wp == WPARAM(VK_F4) && IsTopLevel(w)) PostInternal(h, WM_CLOSE, 0, 0);
        return 0;
    }
    return 0;
}

}  // namespace orvo

using namespace orvo;

LRESULT DefWindowProcA(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcInternal(h, m, w, l, false); }
LRESULT DefWindowProcW(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcInternal(h, m, w, l, true); }

LRESULT CallWindowProcA(WNDPROC proc, HWND h, UINT m, WPARAM w, LPARAM l) {
    // Passes the procedure's charset and the caller's separately, as the two can differ; the
    // caller's is also given to ProcIsUnicode.
    return CallProcInternal(proc, ProcIsUnicode(proc, false), h, m, w, l, false);
}

LRESULT CallWindowProcW(WNDPROC proc, HWND h, UINT m, WPARAM w, LPARAM l) {
    return CallProcInternal(proc, ProcIsUnicode(proc, true), h, m, w, l, true);
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    if (!GetWindowObject(hwnd)) return FALSE;
    // Goes through the window's procedure instead of calling setText, so a window can intercept
    // the change. Null text clears it in the default handler.
    return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    if (!GetWindowObject(hwnd)) return FALSE;
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
    if (!GetWindowObject(hwnd) || !buffer || size <= 0) return 0;
    // Leaves an empty string if the procedure handles WM_GETTEXT without writing anything.
    buffer[0] = 0;
    return int(SendMessageA(hwnd, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size) {
    if (!GetWindowObject(hwnd) || !buffer || size <= 0) return 0;
    // size includes the terminator and goes along as wp, which copyOut uses as its limit.
    buffer[0] = 0;
    return int(SendMessageW(hwnd, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND hwnd) {
    // For a buffer, add 1 for the terminator. The W call can return a different number for the
    // same text.
    return GetWindowObject(hwnd) ? int(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

int GetWindowTextLengthW(HWND hwnd) {
    return GetWindowObject(hwnd) ? int(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)) : 0;
}
