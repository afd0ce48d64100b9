// The control's window: messages, mouse routing to the active tool with the
// mouse events, keys, cursor, scrolling, commands and window styles.
#include "kivra/KIVRALibEvents.h"
#include "kivra/control/CImageCtrl.h"
#include "kivra/image/CDrawImage.h"
#include "kivra/overlay/CDrawTool.h"
#include "kivra/overlay/CTopText.h"
#include "kivra/overlay/ToolCursors.h"
#include "platform/com/comptr.h"
#include "platform/win32/windows.h"

namespace kivra {

namespace {

// Builds the events' shift argument: 1 for Shift, 2 for Ctrl, 4 for Alt, so Shift with Alt gives
// 5. Mouse messages carry no flag for Alt, so it is read from the keyboard state, where a negative
// result means the key is down.
SHORT ShiftFromFlags(WPARAM flags) {
    SHORT s = 0;
    if (flags & MK_SHIFT) s |= 1;
    if (flags & MK_CONTROL) s |= 2;
    if (GetKeyState(VK_MENU) < 0) s |= 4;
    return s;
}

// Same bits as ShiftFromFlags, but key messages carry no MK_ flags, so the three keys are read
// from the keyboard state.
SHORT ShiftFromKeys() {
    SHORT s = 0;
    if (GetKeyState(VK_SHIFT) < 0) s |= 1;
    if (GetKeyState(VK_CONTROL) < 0) s |= 2;
    if (GetKeyState(VK_MENU) < 0) s |= 4;
    return s;
}

// A mask of the buttons held during a move: left and middle together give 5. Down and up events
// name a single button with the same bit values, so the two sets must stay in step.
SHORT ButtonsHeld(WPARAM flags) {
    SHORT b = 0;
    if (flags & MK_LBUTTON) b |= 1;
    if (flags & MK_RBUTTON) b |= 2;
    if (flags & MK_MBUTTON) b |= 4;
    if (flags & MK_XBUTTON1) b |= 8;
    if (flags & MK_XBUTTON2) b |= 16;
    return b;
}

}  // namespace

// The active tool handles each message before the event is fired, so a host's handler sees the
// tool's result. The tool is looked up once at the start: if a handler picks another tool, that
// one takes effect with the next message.
void CImageCtrl::RouteMouse(UINT message, WPARAM wParam, LPARAM lParam) {
    // The halves are sign-extended because a captured mouse can lie left of or above the window:
    // 0xFFFB must become -5, not 65531.
    POINT p{SHORT(LOWORD(lParam)), SHORT(HIWORD(lParam))};
    CDrawTool* tool = FindTool(GetButtonTool(0));
    const UINT flags = UINT(LOWORD(wParam));
    const SHORT shift = ShiftFromFlags(wParam);
    auto other = [&]() -> SHORT {
        if (message == WM_MBUTTONDOWN || message == WM_MBUTTONUP || message == WM_MBUTTONDBLCLK) return 4;
        // The X button number sits in the high word of wParam; shifting 1 or 2 by three gives 8 or
        // 16, the bits ButtonsHeld uses.
        return SHORT(GET_XBUTTON_WPARAM(wParam) << 3);
    };
    switch (message) {
    case WM_LBUTTONDOWN:
        if (tool) tool->OnLButtonDown(flags, p);
        Fire(IImageCtrlEventsId::MouseDown, SHORT(1), shift, LONG(p.x), LONG(p.y));
        break;
    case WM_LBUTTONUP:
        if (tool) tool->OnLButtonUp(flags, p);
        Fire(IImageCtrlEventsId::MouseUp, SHORT(1), shift, LONG(p.x), LONG(p.y));
        break;
    case WM_LBUTTONDBLCLK:
        if (tool) tool->OnLButtonDblClk(flags, p);
        Fire(IImageCtrlEventsId::DblClick, SHORT(1), shift, LONG(p.x), LONG(p.y));
        break;
    case WM_RBUTTONDOWN:
        if (tool) tool->OnRButtonDown(flags, p);
        Fire(IImageCtrlEventsId::MouseDown, SHORT(2), shift, LONG(p.x), LONG(p.y));
        break;
    case WM_RBUTTONUP:
        if (tool) tool->OnRButtonUp(flags, p);
        Fire(IImageCtrlEventsId::MouseUp, SHORT(2), shift, LONG(p.x), LONG(p.y));
        break;
    case WM_RBUTTONDBLCLK:
        if (tool) tool->OnRButtonDblClk(flags, p);
        Fire(IImageCtrlEventsId::DblClick, SHORT(2), shift, LONG(p.x), LONG(p.y));
        break;
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN: {
        SHORT b = other();
        if (tool) tool->OnButtonDown(b, flags, p);
        Fire(IImageCtrlEventsId::MouseDown, b, shift, LONG(p.x), LONG(p.y));
        break;
    }
    case WM_MBUTTONUP:
    case WM_XBUTTONUP: {
        SHORT b = other();
        if (tool) tool->OnButtonUp(b, flags, p);
        Fire(IImageCtrlEventsId::MouseUp, b, shift, LONG(p.x), LONG(p.y));
        break;
    }
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDBLCLK: {
        SHORT b = other();
        if (tool) tool->OnButtonDblClk(b, flags, p);
        Fire(IImageCtrlEventsId::DblClick, b, shift, LONG(p.x), LONG(p.y));
        break;
    }
    case WM_MOUSEMOVE:
        if (tool) tool->OnMouseMove(flags, p);
        Fire(IImageCtrlEventsId::MouseMove, ButtonsHeld(wParam), shift, LONG(p.x), LONG(p.y));
        break;
    case WM_MOUSEWHEEL: {
        const SHORT delta = SHORT(HIWORD(wParam));
        // The tool gets the shift bits of the events here, not the MK_ flags the other handlers
        // receive. The test below runs after the tool has seen the wheel, so a tool that is still
        // working keeps the event from the host.
        if (tool) tool->OnMouseWheel(UINT(shift), delta, p);
        if (!tool || !tool->IsWorking()) Fire(IImageCtrlEventsId::MouseWheel, shift, delta, LONG(p.x), LONG(p.y));
        break;
    }
    default: break;
    }
}

// MousePointer picks the cursor: 1 to 15 index the system table directly, which is why its slot 0
// is null, and 16 to 27 index the module table from 16, so 18 loads kModule[2], resource 204. Any
// other value leaves the choice to the active tool, and 0 comes back when there is none. A new
// table entry needs its range test widened too.
HCURSOR CImageCtrl::ChooseCursor() {
    static const LPCSTR kSystem[] = {nullptr,      IDC_ARROW,       IDC_CROSS,    IDC_IBEAM,  IDC_ICON,    IDC_SIZEALL,
                                     IDC_SIZENESW, IDC_SIZENS,      IDC_SIZENWSE, IDC_SIZEWE, IDC_UPARROW, IDC_WAIT,
                                     IDC_NO,       IDC_APPSTARTING, IDC_HELP,     IDC_SIZEALL};
    static const UINT kModule[] = {205, 104, 204, 219, 227, 228, 229, 232, 233, 235, 239, 243};
    const LONG mp = MousePointer;
    if (mp >= 1 && mp <= 15) return LoadCursorA(0, kSystem[mp]);
    if (mp >= 16 && mp <= 27) return LoadToolCursor(kModule[mp - 16]);
    CDrawTool* tool = FindTool(GetButtonTool(0));
    return tool ? tool->GetCursor() : 0;
}

// Sets the cursor at once when the pointer is inside the client area.
bool CImageCtrl::SetCursorNow() {
    if (!hwnd_) return false;
    POINT p{};
    if (!GetCursorPos(&p) || !ScreenToClient(hwnd_, &p)) return false;
    RECT c{};
    GetClientRect(hwnd_, &c);
    if (!PtInRect(&c, p)) return false;
    HCURSOR cur = ChooseCursor();
    if (!cur) return false;
    SetCursor(cur);
    return true;
}

// Edits the caller's two style words in place and leaves unrelated bits alone. The frame bits are
// cleared first, so the result does not depend on the previous appearance. Values without a case
// of their own, 1 among them, get the client edge.
void CImageCtrl::AppearanceStyles(SHORT appearance, DWORD& style, DWORD& ex) {
    style &= ~DWORD(WS_DLGFRAME);
    ex &= ~DWORD(WS_EX_STATICEDGE | WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE);
    switch (appearance) {
    case 0: break;
    case 2: ex |= WS_EX_STATICEDGE; break;
    case 3:
        style |= WS_DLGFRAME;
        ex |= WS_EX_WINDOWEDGE;
        break;
    default: ex |= WS_EX_CLIENTEDGE; break;
    }
}

void CImageCtrl::ApplyAppearance() {
    if (!hwnd_) return;
    const DWORD style = DWORD(GetWindowLongW(hwnd_, GWL_STYLE));
    const DWORD ex = DWORD(GetWindowLongW(hwnd_, GWL_EXSTYLE));
    DWORD newStyle = style, newEx = ex;
    AppearanceStyles(Appearance, newStyle, newEx);
    // Windows keeps the old frame until a SetWindowPos with SWP_FRAMECHANGED makes it work out the
    // non-client area again; the other flags keep position, size, order and activation as they
    // are.
    const UINT refresh = SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    // Written back only on a difference, so an unchanged frame costs no recalculation.
    if (newStyle != style) {
        SetWindowLongW(hwnd_, GWL_STYLE, LONG(newStyle));
        SetWindowPos(hwnd_, 0, 0, 0, 0, 0, refresh);
    }
    if (newEx != ex) {
        SetWindowLongW(hwnd_, GWL_EXSTYLE, LONG(newEx));
        SetWindowPos(hwnd_, 0, 0, 0, 0, 0, refresh);
    }
}

// The pan is the scroll position with its sign turned, so moving towards the end makes v smaller.
// Codes without a case, such as the end of a scroll, leave v alone but still repaint and refresh
// the bars.
void CImageCtrl::OnScroll(bool vertical, WORD code, short track) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(hwnd_, vertical ? SB_VERT : SB_HORZ, &si);
    // The corner lines stand still in client pixels while the picture moves under them, so they
    // are off until the move is done. They return at the end only if ShowTopText is set.
    if (topTextList) topTextList->SetShown(false);
    POINT pan = GetPan();
    int v = vertical ? pan.y : pan.x;
    const int before = v;
    const int page = int(si.nPage);
    const int layout = vertical ? GetImageSize().cy : GetImageSize().cx;
    switch (code) {
    // Eight pixels a step, snapping to the start when less is left: at position 5 with a minimum
    // of 0 the pan becomes 0, not 3.
    case SB_LINEUP: v = si.nPos - 8 > si.nMin ? v + 8 : 0; break;
    // With a page of 200 and a maximum of 999, position 795 is too near the end for a full step,
    // so the pan becomes 200 - 999 - 1 = -800, the bar's last position.
    case SB_LINEDOWN: v = si.nPos + page > si.nMax - 8 ? page - si.nMax - 1 : v - 8; break;
    case SB_PAGEUP: v = si.nPos - page > si.nMin ? v + page : 0; break;
    case SB_PAGEDOWN:
        // A whole page while at least another remains beyond it; otherwise the end is worked out
        // from the zoomed image size: page 200, size 500 and zoom 2 give -801.
        v = si.nPos + page < si.nMax - page ? v - page : int(float(page) - float(layout) * GetZoom() - 1.0f);
        break;
    case SB_THUMBTRACK: v = -int(track); break;
    default: break;
    }
    if (vertical) SetPan(pan.x, v);
    else SetPan(v, pan.y);
    Invalidate(false);
    // Moves the pixels already on screen by the change in pan; a positive difference shifts them
    // down or right.
    if (v != before) {
        if (vertical) ScrollWindow(hwnd_, 0, v - before, nullptr, nullptr);
        else ScrollWindow(hwnd_, v - before, 0, nullptr, nullptr);
    }
    // Windows does not move the thumb by itself, so the bars are set again from the new pan.
    UpdateScrollBars();
    if (ShowTopText && topTextList) {
        topTextList->SetShown(true);
        Invalidate(false);
    }
}

LRESULT CImageCtrl::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Creation messages arrive inside CreateWindowEx, before it returns the handle.
    if (!hwnd_ && (message == WM_NCCREATE || message == WM_CREATE)) hwnd_ = hwnd;
    switch (message) {
    case WM_CREATE: return 0;  // made with its frame styles (CreateControlWindow)
    case WM_PAINT: {
        if (!hwnd_) break;
        PAINTSTRUCT ps{};
        const uint64_t serial = orvo::UpdateSerial(hwnd_);
        // An unchanged serial means that since the last paint only scout lines asked for a
        // repaint, so the saved underlay can serve. A DC handed in through wParam gets a full
        // drawing and has no BeginPaint or EndPaint.
        const bool linesOnly = !wParam && serial == LinesOnlySerial();
        HDC dc = wParam ? HDC(wParam) : BeginPaint(hwnd_, &ps);
        RECT client{};
        GetClientRect(hwnd_, &client);
        // Anything may have changed since the last paint; a view without lines has no use for an underlay.
        if (serial != LinesOnlySerial()) {
            underlayValid_ = false;
            if (GetLayer(0).empty() && GetLayer(1).empty()) DropUnderlay();
        }
        // DrawOverUnderlay may decline, and then the full drawing runs as for an ordinary paint.
        if (dc && !(linesOnly && DrawOverUnderlay(dc, client))) DrawSteps(dc, client);
        if (!wParam) {
            EndPaint(hwnd_, &ps);
            // Taken before the paint: what the paint itself invalidates is no line's.
            SetLinesOnlySerial(serial);
        }
        return 0;
    }
    // Nothing is erased ahead of WM_PAINT, so no bare background flashes between the two.
    case WM_ERASEBKGND: return 0;
    case WM_SIZE:
        if (hwnd_) {
            UpdateLayout();
            UpdateScrollBars();
            InvalidateRect(hwnd_, nullptr, FALSE);
        }
        return 0;
    case WM_NCDESTROY:
        // This is the window's last message. Clearing the handle here makes the members that test
        // hwnd_ stop using it, so the default call below needs the parameter.
        if (hwnd == hwnd_) hwnd_ = 0;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_MOUSEACTIVATE:
        // Standard in-place activation: a click takes the focus, so keys reach the control.
        if (hwnd_ && GetFocus() != hwnd_) SetFocus(hwnd_);
        // The default handling still has to supply the activation answer.
        break;
    case WM_SETFOCUS:
        if (hwnd_ && site_) {
            orvo::com::ComPtr<IOleInPlaceSite> ip;
            // Tells the container that the control is now the active one. A site without the
            // in-place interface is passed over.
            if (SUCCEEDED(site_->QueryInterface(IID_IOleInPlaceSite, ip.PutVoid())) && ip) ip->OnUIActivate();
        }
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (hwnd_) OnScroll(message == WM_VSCROLL, LOWORD(wParam), short(HIWORD(wParam)));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
    case WM_XBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_MOUSEWHEEL: RouteMouse(message, wParam, lParam); return 0;
    case WM_CAPTURECHANGED:
        // lParam is the window gaining the capture. The tool hears of it when that is another
        // window or none, as after a release, but not when the control takes the capture again.
        if (hwnd_ && HWND(lParam) != hwnd_) {
            if (CDrawTool* t = FindTool(GetButtonTool(0))) t->OnCaptureChanged();
        }
        return 0;
    case WM_TIMER:
        if (CDrawTool* t = FindTool(GetButtonTool(0))) t->OnTimer();
        return 0;
    case WM_SETCURSOR:
        // wParam is the window under the pointer: a child such as the text edit box passes this
        // message up to its parent, and it must keep its own cursor. Frame and scroll bars go to
        // the default as well.
        if (hwnd_ && HWND(wParam) == hwnd_ && LOWORD(lParam) == HTCLIENT) {
            if (HCURSOR c = ChooseCursor()) {
                SetCursor(c);
                return 1;
            }
        }
        break;
    case WM_COMMAND: {
        const WORD id = LOWORD(wParam), code = HIWORD(wParam);
        // A non-zero lParam marks a notification from a child control. The edit box belongs to the
        // text tool, which is addressed directly because another tool may be active by now.
        if (id == 103 && lParam) {
            if (CDrawTool* t = FindTool(plkToolText)) {
                if (code == EN_KILLFOCUS) t->OnEditKillFocus();
                else if (code == EN_UPDATE) t->OnEditUpdate();
                else if (code == EN_MAXTEXT) t->OnEditMaxText();
            }
            return 1;
        }
        // The four order commands need exactly one selected object; with none or several they do
        // nothing. Deleting takes any selection that is not empty.
        if (id >= 32769 && id <= 32772 && GetSelectionCount() == 1) {
            CDrawObj* o = GetFirstSelected();
            if (id == 32769) MoveForward(o);
            else if (id == 32770) MoveBackward(o);
            else if (id == 32771) MoveToFront(o);
            else MoveToBack(o);
        } else if (id == 32773) {
            CutObjects();
        } else if (id == 32774) {
            CopyObjects();
        } else if (id == 32775) {
            PasteObjects();
        } else if (id == 32776 && GetSelectionCount() > 0) {
            DeleteSelection();
        }
        return 1;
    }
    case WM_CTLCOLOREDIT: {
        HDC dc = HDC(wParam);
        SetTextColor(dc, GetForeColor());
        // Scales the edit box's text like the view: image size to client area when stretched, else
        // by the zoom. Extents are whole numbers, so the zoom is given in thousandths: 1.25
        // becomes 1250 over 1000.
        if (GetStretch()) {
            RECT c{};
            GetClientRect(hwnd_, &c);
            SetWindowExtEx(dc, GetImageSize().cx, GetImageSize().cy, nullptr);
            SetViewportExtEx(dc, c.right, c.bottom, nullptr);
        } else {
            SetWindowExtEx(dc, 1000, 1000, nullptr);
            SetViewportExtEx(dc, int(GetZoom() * 1000), int(GetZoom() * 1000), nullptr);
        }
        break;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        if (wParam == VK_MENU) SetAltDown(down);
        SHORT key = SHORT(wParam);
        // The key goes by address so a handler can change it, and the value it leaves decides
        // whether the message goes on to the default handling.
        Fire(down ? IImageCtrlEventsId::KeyDown : IImageCtrlEventsId::KeyUp, &key, ShiftFromKeys());
        if (key != 0) return 0;
        break;
    }
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED: {
        if (message == WM_PALETTECHANGED) {
            HWND focus = GetFocus();
            // The change came from this control or its child, and answering it by realizing again
            // could go round without end.
            if (focus == hwnd_ || (focus && IsChild(hwnd_, focus))) return 0;
        }
        if (!image) return message == WM_QUERYNEWPALETTE ? 1 : 0;
        HPALETTE pal = image->GetPalette();
        if (!pal) return 0;
        HDC dc = GetDC(hwnd_);
        // The last argument forces a background palette: after another window's change the control
        // takes only what is left, but when asked for its own palette it may claim the foreground.
        HPALETTE old = SelectPalette(dc, pal, message == WM_PALETTECHANGED);
        UINT changed = RealizePalette(dc);
        SelectPalette(dc, old, TRUE);
        ReleaseDC(hwnd_, dc);
        // A count of zero means no entry was mapped anew, so the pixels on screen still hold and
        // need no repaint.
        if (changed) {
            InvalidateRect(hwnd_, nullptr, FALSE);
            return 1;
        }
        return 0;
    }
    default: break;
    }
    // Some messages arrive before the handle is stored or after it is cleared; the parameter
    // serves for those.
    return DefWindowProcW(hwnd_ ? hwnd_ : hwnd, message, wParam, lParam);
}

}  // namespace kivra
