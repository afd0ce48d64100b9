// Window geometry: the non-client frame, layout of the client area and scroll
// bars, positions, visibility, parents and coordinate mapping.
#include <QApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>

#include "platform/win32/window_internal.h"

namespace orvo {
namespace {

// Implements the Win32 window geometry, visibility and hierarchy calls on Qt widgets, where each
// handle leads to a Window record holding a frame widget and, usually, a client widget. The style
// bits decide which borders are drawn here, and layout and painting have to agree on their widths.
// Moves, resizes and restacking go through SetWindowPos, which lays out the client and so sends
// WM_SIZE before WM_MOVE. A sent message runs the window's procedure, which may destroy the
// window, so the record is looked up again by handle before it is used further.
constexpr char16_t kDesktopClass[] = u"#32769";

// True when the window system draws the border and title. WS_CAPTION is two bits (WS_BORDER and
// WS_DLGFRAME), hence the comparison with the full mask: WS_POPUP with WS_BORDER alone is
// undecorated and gets its border from PaintFrame, while WS_POPUP with both bits is decorated.
bool decorated(const Window* w) {
    if (!IsTopLevel(w) || w->foreign) return false;
    return !((w->style & WS_POPUP) && (w->style & WS_CAPTION) != WS_CAPTION);
}

// A caption that PaintFrame must draw itself, as no system title bar exists.
bool childCaption(const Window* w) { return !decorated(w) && (w->style & WS_CAPTION) == WS_CAPTION; }

// Border widths in pixels, as Windows sizes its non-client area.
int borderWidth(const Window* w) {
    int b = 0;
    // A decorated window's outer border lies outside the frame widget, so it is not counted. Just
    // one of the three styles applies: a child with WS_CAPTION also has the WS_DLGFRAME bit and
    // gets the dialog width, not that plus a thin border.
    if (!decorated(w)) {
        if (w->style & WS_THICKFRAME) b += GetSystemMetrics(SM_CXSIZEFRAME);
        else if ((w->style & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME)) b += GetSystemMetrics(SM_CXDLGFRAME);
        else if (w->style & WS_BORDER) b += GetSystemMetrics(SM_CXBORDER);
    }
    // Edges come on top of the border, for decorated windows too. With an edge metric of 2 and a
    // border metric of 1, WS_BORDER and WS_EX_CLIENTEDGE give 3.
    if (w->exStyle & WS_EX_CLIENTEDGE) b += GetSystemMetrics(SM_CXEDGE);
    if (w->exStyle & WS_EX_STATICEDGE) b += GetSystemMetrics(SM_CXBORDER);
    return b;
}

// The frame widget's area less borders and caption, in frame coordinates, before scroll bars are
// taken off. A 100x80 frame with border 3 gives 94x74 at (3,3); a caption metric of 20 then moves
// the top to 22 and leaves a height of 55. Frames too small for their borders end at size 0, not
// below.
QRect innerRect(const Window* w) {
    QRect r = w->frame ? w->frame->rect() : QRect();
    int b = borderWidth(w);
    r.adjust(b, b, -b, -b);
    if (childCaption(w)) r.setTop(r.top() + GetSystemMetrics(SM_CYCAPTION) - 1);
    if (r.width() < 0) r.setWidth(0);
    if (r.height() < 0) r.setHeight(0);
    return r;
}

QColor sys(int index) {
    DWORD c = GetSysColor(index);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// One ring of a 3-D edge: top and left in one colour, bottom and right in another.
void ring(QPainter& p, QRect& r, int topLeft, int bottomRight) {
    // Each call shrinks r by a pixel per side, so successive calls nest inward. An exhausted
    // rectangle is left alone, which lets PaintFrame draw into very small frames.
    if (r.width() <= 0 || r.height() <= 0) return;
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), sys(topLeft));
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), sys(topLeft));
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), sys(bottomRight));
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), sys(bottomRight));
    r.adjust(1, 1, -1, -1);
}

// Screen position of the client's top left corner. A null handle stands for the screen itself, so
// its origin is (0,0); a window without a client widget gives the same.
QPoint clientOrigin(HWND hwnd) {
    if (!hwnd) return QPoint(0, 0);
    Window* w = FindWindowObject(hwnd);
    if (!w || !w->client) return QPoint(0, 0);
    return w->client->mapToGlobal(QPoint(0, 0));
}

// The desktop is a foreign record with no frame widget, so its size has to come from the screen.
bool isDesktop(const Window* w) { return w->foreign && !w->frame && w->cls->name == kDesktopClass; }

QRect primaryRect() {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

// The client widget's real geometry already leaves out the scroll bars; the computed fallback does
// not.
QRect ClientRectInFrame(const Window* w) {
    if (w->client) return w->client->geometry();
    return innerRect(w);
}

// Places scroll bars and client inside the frame, then reports a changed client size. The size is
// compared with the last one stored, so repeated calls are cheap and send nothing. Callers must
// look the window up again afterwards, because WM_SIZE may have destroyed it.
void LayoutWindow(HWND hwnd) {
    Window* w = FindWindowObject(hwnd);
    if (!w || !w->frame || !w->client || w->foreign) return;
    QRect inner = innerRect(w);
    LayoutScrollBars(w, inner);
    QRect client = inner;
    int sx = GetSystemMetrics(SM_CXVSCROLL), sy = GetSystemMetrics(SM_CYHSCROLL);
    // A bar never takes more than the client has: 94 pixels less a bar of 17 leaves 77, but 10
    // pixels leave 0.
    if (w->vscroll.shown) client.setRight(client.right() - std::min(sx, client.width()));
    if (w->hscroll.shown) client.setBottom(client.bottom() - std::min(sy, client.height()));
    if (client.width() < 0) client.setWidth(0);
    if (client.height() < 0) client.setHeight(0);
    w->client->setGeometry(client);
    w->frame->update();
    if (client.size() == w->clientSize) return;
    // Stored before WM_SIZE goes out, so a handler that causes another layout at the same size
    // returns above instead of recursing. The initial clientSize of (-1,-1) matches no real size,
    // so the first layout always gets this far.
    w->clientSize = client.size();
    ResizeBacking(w, client.size());
    // Until WM_CREATE has run, the size and backing are kept up to date but the procedure hears
    // nothing.
    if (!w->created) return;
    WPARAM kind = SIZE_RESTORED;
    if (IsTopLevel(w) && w->frame->isMaximized()) kind = SIZE_MAXIMIZED;
    if (IsTopLevel(w) && w->frame->isMinimized()) kind = SIZE_MINIMIZED;
    SendMessageInternal(hwnd, WM_SIZE, kind, MAKELPARAM(WORD(client.width()), WORD(client.height())), true);
}

// Sends WM_MOVE only when the client origin differs from the last one sent. A child's origin is
// its frame position plus the client's offset inside the frame; for a top-level window the global
// position replaces that sum.
void NotifyMove(HWND hwnd) {
    Window* w = FindWindowObject(hwnd);
    if (!w || !w->frame || !w->created || w->foreign) return;
    // The client origin, in the parent's client area (the screen for top-level windows).
    QPoint o = (w->client ? w->client->mapTo(w->frame, QPoint(0, 0)) : QPoint()) + w->frame->pos();
    if (IsTopLevel(w) && w->client) o = w->client->mapToGlobal(QPoint(0, 0));
    if (o == w->lastMove) return;
    // Recorded before sending, so a nested call from the handler finds no change. Coordinates are
    // cut to 16 bits: -5 travels as 0xFFFB and reads back as -5 when taken as a signed short.
    w->lastMove = o;
    SendMessageInternal(hwnd, WM_MOVE, 0, MAKELPARAM(WORD(o.x()), WORD(o.y())), true);
}

// Draws from the outside in, with r as what is left after each ring. The style tests follow the
// order in borderWidth, and the rings drawn must add up to the widths it returns, or the client
// would cover a border or leave a gap.
void PaintFrame(Window* w, QWidget* frame) {
    QPainter p(frame);
    QRect r = frame->rect();
    if (!decorated(w)) {
        if (w->style & WS_THICKFRAME) {
            ring(p, r, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
            ring(p, r, COLOR_3DHILIGHT, COLOR_3DSHADOW);
            // Two rings are drawn already; plain ones fill up the rest of the sizing border.
            for (int i = 2; i < GetSystemMetrics(SM_CXSIZEFRAME); ++i) ring(p, r, COLOR_3DFACE, COLOR_3DFACE);
        } else if ((w->style & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME)) {
            ring(p, r, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
            ring(p, r, COLOR_3DHILIGHT, COLOR_3DSHADOW);
            ring(p, r, COLOR_3DFACE, COLOR_3DFACE);
        } else if (w->style & WS_BORDER) {
            ring(p, r, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
        }
        if (childCaption(w)) {
            // The same height that innerRect takes off for a child caption.
            int h = GetSystemMetrics(SM_CYCAPTION) - 1;
            QRect cap(r.left(), r.top(), r.width(), h);
            p.fillRect(cap, sys(COLOR_ACTIVECAPTION));
            p.setPen(sys(COLOR_CAPTIONTEXT));
            p.drawText(cap.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdU16String(w->text));
            r.setTop(r.top() + h);
        }
    }
    if (w->exStyle & WS_EX_CLIENTEDGE) {
        ring(p, r, COLOR_3DSHADOW, COLOR_3DHILIGHT);
        ring(p, r, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
    }
    if (w->exStyle & WS_EX_STATICEDGE) ring(p, r, COLOR_3DSHADOW, COLOR_3DHILIGHT);
    // What the client and scroll bars leave (the corner between two bars).
    p.fillRect(r, sys(COLOR_3DFACE));
}

}  // namespace orvo

using namespace orvo;

// The rectangle starts at (0,0), so right and bottom are the size. A foreign widget is measured
// directly because LayoutWindow skips it and its clientSize is not kept. The clamp turns the
// (-1,-1) of a window not yet laid out into 0.
BOOL GetClientRect(HWND hwnd, RECT* rect) {
    Window* w = GetWindowObject(hwnd);
    if (!w || !rect) return FALSE;
    QSize s;
    if (isDesktop(w)) s = primaryRect().size();
    else if (w->client) s = w->foreign ? w->client->size() : w->clientSize;
    *rect = RECT{0, 0, std::max(0, s.width()), std::max(0, s.height())};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    Window* w = GetWindowObject(hwnd);
    if (!w || !rect) return FALSE;
    QRect g;
    if (isDesktop(w)) g = primaryRect();
    else if (!w->frame) g = QRect();
    else if (decorated(w) && w->frame->isWindow()) g = w->frame->frameGeometry();
    else g = QRect(w->frame->mapToGlobal(QPoint(0, 0)), w->frame->size());
    *rect = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    if (!GetWindowObject(hwnd) || !point) return FALSE;
    QPoint o = clientOrigin(hwnd);
    point->x += o.x();
    point->y += o.y();
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
    if (!GetWindowObject(hwnd) || !point) return FALSE;
    QPoint o = clientOrigin(hwnd);
    point->x -= o.x();
    point->y -= o.y();
    return TRUE;
}

// Shifts the points by the difference of the two client origins. With origins (100,50) and (30,20)
// the shift is (70,30), so (5,5) becomes (75,35). The shift is returned even when points is null.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    if ((from && !GetWindowObject(from)) || (to && !GetWindowObject(to))) return 0;
    QPoint d = clientOrigin(from) - clientOrigin(to);
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += d.x();
        points[i].y += d.y();
    }
    // A return of 0 can mean no shift or a bad handle; clearing the error lets the caller tell
    // them apart.
    SetLastError(0);
    return MAKELONG(WORD(d.x()), WORD(d.y()));
}

// Does the work in a fixed order: stacking, geometry, frame change, WM_MOVE, show or hide,
// activation. It returns TRUE when a handler destroys the window on the way.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return FALSE;
    if (!w->frame) return FALSE;
    QWidget* f = w->frame;
    if (!(flags & SWP_NOZORDER)) {
        // The topmost bit changes only for top-level windows and only when it differs, which
        // avoids reapplying the window flags for nothing.
        if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
            bool top = insertAfter == HWND_TOPMOST;
            if (IsTopLevel(w) && bool(w->exStyle & WS_EX_TOPMOST) != top) {
                w->exStyle = top ? (w->exStyle | WS_EX_TOPMOST) : (w->exStyle & ~WS_EX_TOPMOST);
                ApplyTopLevelFlags(w);
            }
            if (top) f->raise();
        } else if (insertAfter == HWND_TOP) {
            f->raise();
        } else if (insertAfter == HWND_BOTTOM) {
            f->lower();
        } else if (QWidget* above = WidgetFromWindow(insertAfter)) {
            // stackUnder works only among widgets of the same parent, so another insertAfter
            // leaves the order as it is.
            if (above->parentWidget() == f->parentWidget() && above != f) f->stackUnder(above);
        }
    }
    bool move = !(flags & SWP_NOMOVE), size = !(flags & SWP_NOSIZE);
    QPoint oldPos = f->pos();
    if (move || size) {
        bool deco = decorated(w) && f->isWindow();
        QRect frameGeom = deco ? f->frameGeometry() : f->geometry();
        // What the system frame adds around the widget. The caller's sizes include it but
        // QWidget::resize does not: with 16x39 extra, a request for 400x300 resizes the widget to
        // 384x261.
        QSize decoExtra = deco ? frameGeom.size() - f->size() : QSize(0, 0);
        QPoint pos = move ? QPoint(x, y) : frameGeom.topLeft();
        QSize sz = size ? QSize(std::max(cx, 0), std::max(cy, 0)) : frameGeom.size();
        if (deco) {
            f->move(pos);
            f->resize((sz - decoExtra).expandedTo(QSize(0, 0)));
            // Before the first show Qt may not know the frame and decoExtra is 0, so ShowWindow
            // corrects the size from this value.
            w->wantOuter = sz;
        } else {
            f->setGeometry(QRect(pos, sz));
        }
        LayoutWindow(hwnd);
    }
    if (flags & SWP_FRAMECHANGED) {
        // LayoutWindow above may have sent WM_SIZE. The layout is repeated because changed styles
        // can mean other border widths.
        if (!(w = FindWindowObject(hwnd))) return TRUE;
        ApplyTopLevelFlags(w);
        LayoutWindow(hwnd);
        if ((w = FindWindowObject(hwnd)) && w->frame) w->frame->update();
    }
    if (!(w = FindWindowObject(hwnd)) || !w->frame) return TRUE;
    if (move && w->frame->pos() != oldPos) NotifyMove(hwnd);
    // Shown without activating; the test below decides on activation by SWP_NOACTIVATE alone.
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    if (!(flags & SWP_NOACTIVATE) && (w = FindWindowObject(hwnd)) && IsTopLevel(w) && w->frame && w->frame->isVisible())
        w->frame->activateWindow();
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, 0, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Returns whether the window was shown before, not whether the call worked. The state is the
// window's own: a shown child of a hidden parent counts as shown.
BOOL ShowWindow(HWND hwnd, int cmd) {
    Window* w = GetWindowObject(hwnd);
    if (!w || !w->frame) return FALSE;
    bool was = !w->frame->isHidden();
    bool show = cmd != SW_HIDE;
    // WM_SHOWWINDOW goes out before the widget changes, and only for a real change.
    if (show && !was) SendMessageInternal(hwnd, WM_SHOWWINDOW, TRUE, 0, true);
    if (!show && was) SendMessageInternal(hwnd, WM_SHOWWINDOW, FALSE, 0, true);
    if (!(w = FindWindowObject(hwnd)) || !w->frame) return was;
    QWidget* f = w->frame;
    if (!show) {
        f->hide();
        return was;
    }
    if (IsTopLevel(w)) {
        if (cmd == SW_SHOWNOACTIVATE || cmd == SW_SHOWNA || cmd == SW_SHOWMINNOACTIVE)
            f->setAttribute(Qt::WA_ShowWithoutActivating);
        switch (cmd) {
        case SW_SHOWMAXIMIZED: f->showMaximized(); break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
        case SW_FORCEMINIMIZE: f->showMinimized(); break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
        case SW_SHOWDEFAULT: f->showNormal(); break;
        default: f->show(); break;
        }
        // The frame Qt adds is known once shown: keep the outer size asked for.
        if (decorated(w) && w->wantOuter.isValid() && !f->isMaximized() && !f->isMinimized()) {
            // With 400x300 asked for and a frame of 16x39 that was unknown before, the window now
            // measures 416x339 outside; resizing the widget to 384x261 restores the request. A
            // null extra means no frame is known, so nothing is corrected.
            QSize extra = f->frameGeometry().size() - f->size();
            if (!extra.isNull() && f->frameGeometry().size() != w->wantOuter)
                f->resize((w->wantOuter - extra).expandedTo(QSize(0, 0)));
        }
    } else {
        f->show();
    }
    if ((w = FindWindowObject(hwnd)) && !was) {
        // Brings the layout up to date on becoming visible, then marks the whole client for
        // repainting with erase. The second lookup is needed because the layout can send WM_SIZE.
        LayoutWindow(hwnd);
        if ((w = FindWindowObject(hwnd))) InvalidateClient(w, QRegion(QRect(QPoint(0, 0), w->clientSize)), true);
    }
    return was;
}

BOOL IsWindowVisible(HWND hwnd) {
    Window* w = FindWindowObject(hwnd);
    if (!w || !w->frame) return FALSE;
    // Visible means shown together with every parent (not necessarily on screen).
    for (Window* p = w; p; p = FindWindowObject(p->parent)) {
        if (!p->frame || p->frame->isHidden()) return FALSE;
        // A foreign widget may sit inside further Qt parents that have no handle, so Qt answers
        // for the rest of the chain.
        if (p->foreign) return p->frame->isVisible();
        if (IsTopLevel(p)) break;
    }
    return TRUE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = FindWindowObject(hwnd);
    return w && w->frame && w->frame->isEnabled();
}

// Returns TRUE if the window was disabled before. WA_ForceDisabled marks a widget disabled in its
// own right, so a child that is grey only because of its parent counts as enabled here, though
// IsWindowEnabled says FALSE.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = GetWindowObject(hwnd);
    if (!w || !w->frame) return FALSE;
    bool wasDisabled = w->frame->testAttribute(Qt::WA_ForceDisabled);
    if (bool(enable) == !wasDisabled) return wasDisabled;
    w->frame->setEnabled(enable != FALSE);
    // A disabled window must not keep the keyboard, nor may a window inside it; focus is dropped
    // before WM_ENABLE is sent.
    if (!enable && GetFocus() && (GetFocus() == hwnd || IsChild(hwnd, GetFocus()))) SetFocus(0);
    SendMessageInternal(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0, true);
    return wasDisabled;
}

BOOL IsIconic(HWND hwnd) {
    Window* w = FindWindowObject(hwnd);
    return w && w->frame && IsTopLevel(w) && w->frame->isMinimized();
}

BOOL IsZoomed(HWND hwnd) {
    Window* w = FindWindowObject(hwnd);
    return w && w->frame && IsTopLevel(w) && w->frame->isMaximized();
}

// True for descendants at any depth, not for the window itself. The climb stops at a top-level
// window, so owned windows do not count as children.
BOOL IsChild(HWND parent, HWND hwnd) {
    if (!FindWindowObject(parent)) return FALSE;
    Window* w = FindWindowObject(hwnd);
    while (w && !IsTopLevel(w)) {
        if (w->parent == parent) return TRUE;
        w = FindWindowObject(w->parent);
    }
    return FALSE;
}

HWND GetParent(HWND hwnd) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    return IsTopLevel(w) ? w->owner : w->parent;
}

HWND SetParent(HWND hwnd, HWND newParent) {
    Window* w = GetWindowObject(hwnd);
    if (!w || !w->frame || w->foreign) return 0;
    Window* p = nullptr;
    if (newParent) {
        p = GetWindowObject(newParent);
        // A child's frame lives in its parent's client widget, so the parent needs one. Taking
        // itself or a descendant as parent would close a loop in the parent links, and the climbs
        // in IsChild and GetAncestor would not end.
        if (!p || !p->client || newParent == hwnd || IsChild(hwnd, newParent)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    }
    HWND old = IsTopLevel(w) ? w->owner : w->parent;
    bool visible = !w->frame->isHidden();
    // QWidget::setParent hides the widget and may move it, so geometry and visibility are saved
    // first and restored below. The numbers stay the same, now relative to the new parent.
    QRect g = w->frame->geometry();
    if (IsTopLevel(w)) {
        // A top-level window changes its owner and keeps its window flags, so it stays a separate
        // window.
        w->owner = newParent;
        w->frame->setParent(p ? p->frame.data() : nullptr, w->frame->windowFlags());
    } else {
        w->parent = newParent;
        if (p) w->frame->setParent(p->client);
        else w->frame->setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
    }
    w->frame->setGeometry(g);
    if (visible) w->frame->show();
    return old;
}

// For a button in dialog D owned by window M, GA_PARENT and GA_ROOT give D and GA_ROOTOWNER gives
// M. Unlike GetParent, GA_PARENT gives 0 for a top-level window, not its owner.
HWND GetAncestor(HWND hwnd, UINT flags) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    switch (flags) {
    case GA_PARENT: return IsTopLevel(w) ? 0 : w->parent;
    case GA_ROOT:
    case GA_ROOTOWNER: {
        HWND h = hwnd;
        while (w && !IsTopLevel(w) && w->parent) {
            h = w->parent;
            w = FindWindowObject(h);
        }
        if (flags == GA_ROOTOWNER)
            while (w && w->owner) {
                h = w->owner;
                w = FindWindowObject(h);
            }
        return h;
    }
    }
    return 0;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    if (cmd == GW_OWNER) return IsTopLevel(w) ? w->owner : 0;
    if (cmd == GW_CHILD) {
        auto kids = ChildrenOf(hwnd);
        return kids.empty() ? 0 : kids.back();  // top of the z-order
    }
    // The lists run bottom-up while Win32 counts from the top, so first is back() and next is one
    // step towards begin(). In {A, B, C} with C on top, the next after B is A and the previous is
    // C.
    auto sibs = IsTopLevel(w) ? TopLevelWindows() : ChildrenOf(w->parent);
    if (sibs.empty()) return 0;
    auto it = std::find(sibs.begin(), sibs.end(), hwnd);
    switch (cmd) {
    case GW_HWNDFIRST: return sibs.back();
    case GW_HWNDLAST: return sibs.front();
    case GW_HWNDNEXT: return (it == sibs.end() || it == sibs.begin()) ? 0 : *(it - 1);
    case GW_HWNDPREV: return (it == sibs.end() || it + 1 == sibs.end()) ? 0 : *(it + 1);
    }
    return 0;
}

HWND GetTopWindow(HWND hwnd) {
    if (!hwnd) {
        auto tops = TopLevelWindows();
        return tops.empty() ? 0 : tops.back();
    }
    return GetWindow(hwnd, GW_CHILD);
}

// HwndFromWidget climbs the Qt parents, so a point on a widget inside a window still finds that
// window.
HWND WindowFromPoint(POINT point) {
    QWidget* widget = QApplication::widgetAt(QPoint(point.x, point.y));
    return widget ? HwndFromWidget(widget) : 0;
}

// Takes a point in the parent's client coordinates, which child frame geometry shares. Direct
// children are tried from the top down, hidden ones included; the parent is returned when none
// contains the point, and 0 when it lies outside the client.
HWND ChildWindowFromPoint(HWND parent, POINT point) {
    Window* w = GetWindowObject(parent);
    if (!w || !w->client) return 0;
    QPoint p(point.x, point.y);
    if (!QRect(QPoint(0, 0), w->client->size()).contains(p)) return 0;
    auto kids = ChildrenOf(parent);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        Window* c = FindWindowObject(*it);
        if (c && c->frame && c->frame->geometry().contains(p)) return *it;
    }
    return parent;
}

namespace {
// Offset of the work area from its screen's corner: (0,40) with a 40 pixel bar along the top,
// (0,0) with one along the bottom.
QPoint workOrigin(QWidget* f) {
    QScreen* s = f && f->screen() ? f->screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry().topLeft() - s->geometry().topLeft() : QPoint(0, 0);
}
}  // namespace

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp) {
    Window* w = GetWindowObject(hwnd);
    if (!w || !wp || !w->frame) return FALSE;
    // The caller must fill in length beforehand.
    if (wp->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    QWidget* f = w->frame;
    wp->flags = 0;
    wp->showCmd = SW_SHOWNORMAL;
    RECT r{};
    GetWindowRect(hwnd, &r);
    if (IsTopLevel(w) && (f->isMaximized() || f->isMinimized())) {
        wp->showCmd = f->isMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWMINIMIZED;
        QRect n = f->normalGeometry();
        // Qt's normal geometry excludes the frame; the placement, like GetWindowRect, includes it.
        const QRect outer = f->frameGeometry(), inner = f->geometry();
        // Grows each side by the frame's margin there. With margins of 8 left, right and below and
        // 31 above, 384x261 at (108,131) becomes 400x300 at (100,100). If Qt has no valid normal
        // geometry, the current rectangle is kept.
        n.adjust(outer.left() - inner.left(), outer.top() - inner.top(), outer.right() - inner.right(),
                 outer.bottom() - inner.bottom());
        if (n.isValid()) r = RECT{n.left(), n.top(), n.left() + n.width(), n.top() + n.height()};
    } else if (!IsTopLevel(w)) {
        // Child placement is in the parent's client coordinates.
        POINT tl{r.left, r.top};
        ScreenToClient(w->parent, &tl);
        r = RECT{tl.x, tl.y, tl.x + (r.right - r.left), tl.y + (r.bottom - r.top)};
    }
    if (IsTopLevel(w) && !(w->exStyle & WS_EX_TOOLWINDOW)) {
        // Top-level windows report workspace coordinates (relative to the work area).
        QPoint o = workOrigin(f);
        r.left -= o.x(), r.right -= o.x(), r.top -= o.y(), r.bottom -= o.y();
    }
    wp->ptMinPosition = POINT{-1, -1};
    wp->ptMaxPosition = POINT{-1, -1};
    wp->rcNormalPosition = r;
    return TRUE;
}

// Reverses GetWindowPlacement: the same windows get the work area offset added back, so a saved
// placement returns to the same spot.
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp) {
    Window* w = GetWindowObject(hwnd);
    if (!w || !wp || !w->frame) return FALSE;
    if (wp->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECT r = wp->rcNormalPosition;
    if (IsTopLevel(w) && !(w->exStyle & WS_EX_TOOLWINDOW)) {
        QPoint o = workOrigin(w->frame);
        r.left += o.x(), r.right += o.x(), r.top += o.y(), r.bottom += o.y();
    }
    // Leaves the maximized or minimized state first, so the rectangle sets the normal size;
    // ShowWindow then applies the requested state.
    if (IsTopLevel(w) && (w->frame->isMaximized() || w->frame->isMinimized())) w->frame->showNormal();
    SetWindowPos(hwnd, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (!IsWindowVisible(hwnd) && wp->showCmd == SW_HIDE) return TRUE;
    ShowWindow(hwnd, int(wp->showCmd));
    return TRUE;
}

// Without SWP_NOACTIVATE, so a visible top-level window is activated as well as raised.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }
