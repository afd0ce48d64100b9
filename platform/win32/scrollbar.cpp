// The scroll bars of a window. The Win32 state (range, page, position) is
// ours; a QScrollBar only shows it and reports the user's actions as
// WM_HSCROLL/WM_VSCROLL. As on Windows the bar does not move by itself: the
// window procedure sets the new position.
#include <QEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

#include "platform/win32/window_internal.h"

namespace orvo {
namespace {

// A Win32 range includes the page, so the last position is where the page still ends at max: 0 to
// 99 with page 10 gives 90. A page of 0 or 1 leaves max itself.
int maxPos(const ScrollState& s) { return s.max - std::max(int(s.page) - 1, 0); }

bool scrollable(const ScrollState& s) { return s.min < maxPos(s); }

ScrollState* stateOf(Window* w, int bar) {
    if (bar == SB_HORZ) return &w->hscroll;
    if (bar == SB_VERT) return &w->vscroll;
    return nullptr;
}

void sync(ScrollState& s) {
    if (!s.bar) return;
    QSignalBlocker block(s.bar);
    // Qt's range leaves the page out, so the bar ends at maxPos and not at max.
    s.bar->setRange(s.min, std::max(s.min, maxPos(s)));
    s.bar->setPageStep(std::max<int>(int(s.page), 1));
    s.bar->setSingleStep(1);
    s.bar->setValue(s.pos);
    // Must follow setValue, which moves the slider along with the value; while tracking, the thumb
    // goes back to trackPos.
    s.bar->setSliderPosition(s.tracking ? s.trackPos : s.pos);
    s.bar->setEnabled(s.enabled && scrollable(s));
}

// wParam has room for 16 bits of the position, so 70000 arrives as 4464; GetScrollInfo gives the
// full number. lParam is 0, the mark of a window's own bar as opposed to a scroll bar control.
void send(HWND hwnd, bool vertical, WORD code, int pos) {
    SendMessageInternal(hwnd, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, WORD(pos)), 0, true);
}

ScrollState* find(HWND hwnd, bool vertical) {
    Window* w = FindWindowObject(hwnd);
    return w ? (vertical ? &w->vscroll : &w->hscroll) : nullptr;
}

// Wheel turns over a scroll bar go to the window; arrow and page clicks end
// with SB_ENDSCROLL when the button comes up.
class BarFilter : public QObject {
public:
    // Keeps the handle and not the Window, so that each event looks the state up anew and finds
    // nothing once the window is gone.
    BarFilter(HWND hwnd, bool vertical, QObject* parent) : QObject(parent), hwnd_(hwnd), vertical_(vertical) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Wheel) {
            DeliverWheel(hwnd_, static_cast<QWheelEvent*>(e));
            // Swallows the event, or QScrollBar would scroll by itself as well.
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease) {
            ScrollState* s = find(hwnd_, vertical_);
            // The filter runs before the bar handles the release, so isSliderDown still holds for
            // a held thumb, whose release is left to the sliderReleased handler. s->bar is null
            // after DestroyScrollBars, though the widget may still get events until Qt deletes it.
            if (s && s->bar && !s->bar->isSliderDown() && !s->tracking) send(hwnd_, vertical_, SB_ENDSCROLL, 0);
        }
        return false;
    }

private:
    HWND hwnd_;
    bool vertical_;
};

QScrollBar* makeBar(Window* w, bool vertical) {
    auto* bar = new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, w->frame);
    bar->setTracking(false);
    bar->setFocusPolicy(Qt::NoFocus);
    HWND h = w->hwnd;
    bar->installEventFilter(new BarFilter(h, vertical, bar));
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [h, vertical, bar](int action) {
        ScrollState* s = find(h, vertical);
        if (!s) return;
        if (action == QAbstractSlider::SliderMove) {
            if (!bar->isSliderDown()) return;
            s->tracking = true;
            s->trackPos = bar->sliderPosition();
            send(h, vertical, SB_THUMBTRACK, s->trackPos);
            return;
        }
        WORD code;
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
        case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
        case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
        case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
        case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
        default: return;
        }
        {
            // Qt has moved the slider but not yet taken it over as the value. With pos 20 and page
            // 10 a page click has put it at 30; setting 20 again leaves Qt nothing to apply unless
            // the window procedure moves the bar. This must come before send, after which s may no
            // longer be valid.
            QSignalBlocker block(bar);
            bar->setSliderPosition(s->pos);  // the procedure moves it, not Qt
        }
        send(h, vertical, code, 0);
    });
    QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [h, vertical] {
        ScrollState* s = find(h, vertical);
        if (!s || !s->tracking) return;
        int pos = s->trackPos;
        send(h, vertical, SB_THUMBPOSITION, pos);
        // The window procedure may destroy its window while handling a message, so the state is
        // looked up again after each send.
        if (!(s = find(h, vertical))) return;
        s->tracking = false;
        send(h, vertical, SB_ENDSCROLL, 0);
        if ((s = find(h, vertical))) sync(*s);
    });
    return bar;
}

// The shown flags lead and the style bits follow, so the flags must be set before this call.
void applyShown(Window* w) {
    w->style = w->vscroll.shown ? (w->style | WS_VSCROLL) : (w->style & ~WS_VSCROLL);
    w->style = w->hscroll.shown ? (w->style | WS_HSCROLL) : (w->style & ~WS_HSCROLL);
    LayoutWindow(w->hwnd);
}

}  // namespace

void LayoutScrollBars(Window* w, const QRect& inner) {
    if (!w->frame) return;
    int sx = std::min(GetSystemMetrics(SM_CXVSCROLL), inner.width());
    int sy = std::min(GetSystemMetrics(SM_CYHSCROLL), inner.height());
    for (bool vertical : {true, false}) {
        ScrollState& s = vertical ? w->vscroll : w->hscroll;
        if (!s.shown) {
            if (s.bar) s.bar->hide();
            continue;
        }
        // A bar is made when first shown; later it is hidden and shown again, not rebuilt.
        if (!s.bar) s.bar = makeBar(w, vertical);
        // QRect::right() is the last pixel inside, hence the + 1: an inner width of 200 from 0 and
        // a bar of 17 give x = 183. With both bars shown, each stops short of the corner where
        // they would meet.
        QRect g = vertical
                      ? QRect(inner.right() - sx + 1, inner.top(), sx, inner.height() - (w->hscroll.shown ? sy : 0))
                      : QRect(inner.left(), inner.bottom() - sy + 1, inner.width() - (w->vscroll.shown ? sx : 0), sy);
        s.bar->setGeometry(g);
        sync(s);
        s.bar->show();
    }
}

void DestroyScrollBars(Window* w) {
    for (ScrollState* s : {&w->hscroll, &w->vscroll}) {
        // Deferred, since the call may come from within one of the bar's own signals, when a
        // scroll message leads the window procedure to close the window.
        if (s->bar) s->bar->deleteLater();
        s->bar = nullptr;
    }
}

}  // namespace orvo

using namespace orvo;

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    ScrollState* s = stateOf(w, bar);
    // Two struct sizes are valid: the full one and the one without the trailing nTrackPos.
    if (!s || !info || (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - sizeof(int))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (info->fMask & SIF_RANGE) {
        s->min = info->nMin;
        s->max = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE) s->page = info->nPage;
    // Range, page and position are set in this order because each limits the next: with 0 to 99,
    // page 10 and position 95, the position becomes 90. The limits apply even to fields the mask
    // leaves out, so a smaller range pulls in an old page and position.
    s->page = std::min<UINT>(s->page, UINT(s->max - s->min + 1));
    if (info->fMask & SIF_POS) s->pos = info->nPos;
    s->pos = std::clamp(s->pos, s->min, std::max(s->min, maxPos(*s)));
    if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
        // A bar that cannot scroll is hidden, or disabled when asked to stay.
        if (info->fMask & SIF_DISABLENOSCROLL) {
            s->enabled = scrollable(*s);
            if (!s->shown) {
                s->shown = true;
                applyShown(w);
            }
        } else if (s->shown != scrollable(*s)) {
            s->shown = scrollable(*s);
            applyShown(w);
        }
    }
    // The layout in applyShown may run code that destroys the window, so w and s are fetched
    // afresh. The result is the clamped position, not the previous one.
    if ((w = FindWindowObject(hwnd))) {
        s = stateOf(w, bar);
        sync(*s);
        return s->pos;
    }
    return 0;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return FALSE;
    ScrollState* s = stateOf(w, bar);
    if (!s || !info || (info->cbSize != sizeof(SCROLLINFO) && info->cbSize != sizeof(SCROLLINFO) - sizeof(int))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (info->fMask & SIF_RANGE) info->nMin = s->min, info->nMax = s->max;
    if (info->fMask & SIF_PAGE) info->nPage = s->page;
    if (info->fMask & SIF_POS) info->nPos = s->pos;
    // nTrackPos lies beyond the end of the short struct, so it is written only to the full one.
    if ((info->fMask & SIF_TRACKPOS) && info->cbSize == sizeof(SCROLLINFO))
        info->nTrackPos = s->tracking ? s->trackPos : s->pos;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    Window* w = GetWindowObject(hwnd);
    if (!w || w->foreign) return FALSE;
    if (bar != SB_HORZ && bar != SB_VERT && bar != SB_BOTH) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A bar that the call does not name keeps its present state.
    const bool h = bar == SB_HORZ || bar == SB_BOTH ? show != FALSE : w->hscroll.shown;
    const bool v = bar == SB_VERT || bar == SB_BOTH ? show != FALSE : w->vscroll.shown;
    // Unchanged: nothing to lay out or to draw again (controls hide theirs on every new image).
    if (h == w->hscroll.shown && v == w->vscroll.shown && h == ((w->style & WS_HSCROLL) != 0) &&
        v == ((w->style & WS_VSCROLL) != 0))
        return TRUE;
    w->hscroll.shown = h;
    w->vscroll.shown = v;
    applyShown(w);
    return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return FALSE;
    for (int b : {SB_HORZ, SB_VERT}) {
        if (bar != UINT(b) && bar != UINT(SB_BOTH)) continue;
        ScrollState* s = stateOf(w, b);
        // Codes for a single arrow leave the whole bar enabled; sync still greys a bar that has
        // nothing to scroll.
        s->enabled = arrows != ESB_DISABLE_BOTH;
        sync(*s);
    }
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    ScrollState* s = stateOf(w, bar);
    if (!s) return SetLastError(ERROR_INVALID_PARAMETER), 0;
    // Saved first, because SetScrollInfo returns the new position and this call returns the old.
    int old = s->pos;
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(hwnd, bar, &si, redraw);
    return old;
}

int GetScrollPos(HWND hwnd, int bar) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    ScrollState* s = stateOf(w, bar);
    return s ? s->pos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    if (!GetWindowObject(hwnd)) return FALSE;
    // SetScrollInfo fits the present page and position to the new range and may show or hide the
    // bar.
    SCROLLINFO si{sizeof si, SIF_RANGE, minPos, maxPos, 0, 0, 0};
    SetScrollInfo(hwnd, bar, &si, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
    SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hwnd, bar, &si)) return FALSE;
    // Either pointer may be null. The maximum is the one set, not the last position the bar can
    // reach.
    if (minPos) *minPos = si.nMin;
    if (maxPos) *maxPos = si.nMax;
    return TRUE;
}
