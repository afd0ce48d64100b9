// Painting: the update region, WM_PAINT/WM_ERASEBKGND, window DCs over the
// client's backing image (which the client widget shows), and scrolling.
#include <QMetaObject>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/win32/gdi_internal.h"
#include "platform/win32/pixel_memory.h"
#include "platform/win32/window_internal.h"

namespace orvo {
namespace {

QRect clientRect(const Window* w) { return QRect(QPoint(0, 0), w->clientSize.expandedTo(QSize(0, 0))); }

QRect toQRect(const RECT& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

RECT toRECT(const QRect& r) {
    if (r.isEmpty()) return RECT{0, 0, 0, 0};
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The window whose client Qt is painting and the one rectangle it exposed
// (empty when the exposed region has several).
struct QtPaint {
    HWND hwnd = 0;
    QRect exposed;
};
thread_local QtPaint tQtPaint;

// Something was drawn into the backing image: show it.
void markDirty(HWND hwnd, const QRect& r) {
    Window* w = FindWindowObject(hwnd);
    if (!w || !w->client || w->syncing) return;
    if (!w->inQtPaint) w->client->update(r);
    // What the paint under way copies needs nothing more (a paint draws many
    // pieces, and a region union for each is costly).
    else if (hwnd != tQtPaint.hwnd || !tQtPaint.exposed.contains(r)) w->dirtyInPaint += r;
}

void sendPaint(HWND hwnd);

// The part of the client Qt can show: a child is cut by every ancestor (Qt
// paints a top-level whole, on the screen or off it).
QRect shownClient(const Window* w) {
    QRect r = clientRect(w);
    QPoint at(0, 0);  // the client's origin in the coordinates of p's parent
    for (const QWidget* p = w->client; p && !p->isWindow() && p->parentWidget(); p = p->parentWidget()) {
        at += p->pos();
        r &= p->parentWidget()->rect().translated(-at);
    }
    return r;
}

// The update region outside what Qt shows, and outside what it is about to
// copy, is left to be painted when shown or read: a glass larger than its form
// paints only what the form shows of it.
void deferHidden(Window* w, const QRegion& exposed) {
    if (w->update.isEmpty() || !w->client) return;
    const QRect shown = shownClient(w);
    if (shown.contains(w->update.boundingRect())) return;
    QRegion keep = w->update & shown;
    if (!exposed.isEmpty()) keep += w->update & exposed;
    QRegion hidden = w->update - keep;
    if (hidden.isEmpty()) return;
    w->hidden += hidden;
    w->hiddenErase = w->hiddenErase || w->erase;
    w->update = keep;
    if (keep.isEmpty()) w->erase = false;
}

// Hidden parts within area (all of them for an empty one) are invalid again;
// false when there were none.
bool reviveHidden(Window* w, const QRegion& area) {
    if (w->hidden.isEmpty()) return false;
    const QRegion again = area.isEmpty() ? w->hidden : w->hidden & area;
    if (again.isEmpty()) return false;
    w->hidden -= again;
    w->update += again;
    w->erase = w->erase || w->hiddenErase;
    if (w->hidden.isEmpty()) w->hiddenErase = false;
    return true;
}

// Parts of the window painted straight to the screen are older in its image.
// Where a DC on the image is about to draw, they become invalid: repainted
// later, as Windows repaints what is invalid, never shown as the older pixels.
// Where one is about to read them, they are painted into the image now (only
// readers of a window's pixels pay for it; outside a paint, as Windows reads
// the screen at any time).
void onStalePixels(HWND hwnd, const QRegion& area, bool read) {
    Window* w = FindWindowObject(hwnd);
    if (!w || w->paintTarget || (w->stale.isEmpty() && w->hidden.isEmpty())) return;
    const QRegion s = area.isEmpty() ? w->stale : w->stale & area;
    w->stale -= s;
    if (!read || w->inQtPaint) {
        if (!s.isEmpty()) InvalidateClient(w, s, false);
        return;
    }
    // Hidden parts are owed a paint already (one drawn on there is painted
    // over when shown, as Windows never shows it): a reader gets them painted.
    if (!reviveHidden(w, area) && s.isEmpty()) return;
    w->update += s;
    w->syncing = true;  // what it paints is on the screen already
    sendPaint(hwnd);
    if ((w = FindWindowObject(hwnd))) w->syncing = false;
}

// A window DC drawing in the window's own image.
void attachToImage(HDC dc, Window* w) {
    SetDCImage(dc, &w->backing);
    const HWND h = w->hwnd;
    SetDCPixelsHook(dc, [h](const QRegion& area, bool read) { onStalePixels(h, area, read); });
}

HDC makeWindowDC(Window* w) {
    HDC dc = CreateDCOnImage(w->paintTarget ? w->paintTarget : &w->backing);
    if (!dc) return 0;
    HWND h = w->hwnd;
    SetDCWindow(dc, h);
    SetDCChangeHook(dc, [h](const RECT& r) { markDirty(h, toQRect(r)); });
    if (!w->paintTarget) attachToImage(dc, w);
    return dc;
}

// The update region within the client: mostly within it already, taken as it stands.
QRegion updateInClient(const Window* w) {
    const QRect client = clientRect(w);
    return client.contains(w->update.boundingRect()) ? w->update : w->update & client;
}

// Where a paint of a CS_PAINTSWHOLEUPDATE window may go straight to the screen:
// the client's pixels in the image Qt paints the widget into, when that is a
// plain 32-bit image at the widget's own scale, the window is asked to paint
// exactly what Qt exposed, and no DC of its is out (it would draw on its image).
std::optional<QImage> ScreenView(const Window* w, QPainter& p, const QRegion& exposed) {
    if (!(w->cls->style & CS_PAINTSWHOLEUPDATE) || !w->dcs.empty() || w->ownDC || w->backing.isNull()) return {};
    const QRect client = clientRect(w);
    if (exposed.isEmpty() || updateInClient(w) != exposed) return {};
    QPaintEngine* engine = p.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return {};
    auto* image = static_cast<QImage*>(device);
    const QTransform t = p.deviceTransform();
    const QImage::Format f = image->format();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()) ||
        image->devicePixelRatio() != 1.0 ||
        (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied))
        return {};
    const QPoint at(int(t.dx()), int(t.dy()));
    if (!image->rect().contains(client.translated(at))) return {};
    // Qt's own limit for this paint must let all of it through.
    const QRegion system = engine->systemClip();
    if (!system.isEmpty() && !(exposed.translated(at) - system).isEmpty()) return {};
    // The engine has the image to itself (it detached it when it began): no copy is made here.
    auto* bits = const_cast<uchar*>(image->constBits()) + ptrdiff_t(at.y()) * image->bytesPerLine() + 4 * at.x();
    return QImage(bits, client.width(), client.height(), image->bytesPerLine(), QImage::Format_RGB32);
}

int regionKind(const QRegion& r) {
    if (r.isEmpty()) return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

void copyToHrgn(const QRegion& r, HRGN target) {
    if (!target) return;
    HRGN tmp = RegionFromQRegion(r);
    if (!tmp) return;
    CombineRgn(target, tmp, 0, RGN_COPY);
    DeleteObject(tmp);
}

void sendPaint(HWND hwnd) {
    SendMessageInternal(hwnd, WM_PAINT, 0, 0, true);
    // A procedure that never validates would be asked again and again.
    if (Window* w = FindWindowObject(hwnd); w && !w->update.isEmpty()) {
        w->update = QRegion();
        w->erase = false;
    }
}

void invalidateTree(HWND hwnd, const QRegion* region, bool erase, bool children) {
    Window* w = FindWindowObject(hwnd);
    if (!w) return;
    InvalidateClient(w, region ? *region : QRegion(clientRect(w)), erase);
    if (children)
        for (HWND c : ChildrenOf(hwnd)) invalidateTree(c, nullptr, erase, true);
}

void Unite(QRegion& update, const QRegion& r) { update += r; }

// A box beside or over a box of the same width or height (a line moved along
// itself) makes one box: no banded union worked out for it.
void Unite(QRegion& update, const QRect& r) {
    if (update.rectCount() == 1) {
        const QRect u = update.boundingRect();
        const bool column =
            u.left() == r.left() && u.right() == r.right() && u.top() <= r.bottom() + 1 && r.top() <= u.bottom() + 1;
        const bool row =
            u.top() == r.top() && u.bottom() == r.bottom() && u.left() <= r.right() + 1 && r.left() <= u.right() + 1;
        if (column || row) {
            update = QRegion(u.united(r));
            return;
        }
    }
    update += r;
}

// A region or a plain rectangle (no region of its own made for it).
template <class Area>
void InvalidateArea(Window* w, const Area& area, bool erase) {
    if (w->foreign || !w->client) return;
    const Area r = area & clientRect(w);
    if (r.isEmpty()) return;
    Unite(w->update, r);
    ++w->updateSerial;
    w->erase = w->erase || erase;
    if (w->inQtPaint) w->dirtyInPaint += r;
    else w->client->update(r);
}

}  // namespace

void InvalidateClient(Window* w, const QRegion& region, bool erase) { InvalidateArea(w, region, erase); }

namespace {

// The backing of a window is made again at every resize (a grid of cells is
// laid out several times as it opens): over pixel memory, whose freed pages
// serve the next one instead of a fault per new page.
QImage NewBacking(QSize size) {
    struct Pixels {
        void* bits;
        size_t bytes;
    };
    const size_t row = size_t(size.width()) * 4, bytes = row * size_t(size.height());
    void* bits = gdi::AllocPixels(bytes, false);
    if (!bits) return QImage(size, QImage::Format_RGB32);
    auto* pixels = new Pixels{bits, bytes};
    auto release = [](void* info) {
        auto* p = static_cast<Pixels*>(info);
        gdi::FreePixels(p->bits, p->bytes);
        delete p;
    };
    return QImage(static_cast<uchar*>(bits), size.width(), size.height(), qsizetype(row), QImage::Format_RGB32, release,
                  pixels);
}

}  // namespace

void ResizeBacking(Window* w, QSize size) {
    QImage old = w->backing;
    QRect before = old.isNull() ? QRect() : old.rect();
    bool all = ((w->cls->style & CS_HREDRAW) && before.width() != size.width()) ||
               ((w->cls->style & CS_VREDRAW) && before.height() != size.height());
    if (size.isEmpty()) {
        w->backing = QImage();
    } else {
        QImage img = NewBacking(size);
        DWORD c = GetSysColor(COLOR_WINDOW);
        img.fill(QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
        // A window repainted whole has no use for its old pixels.
        if (!old.isNull() && !all) {
            QPainter p(&img);
            p.drawImage(0, 0, old);
        }
        w->backing = img;
    }
    for (HDC dc : w->dcs) SetDCImage(dc, &w->backing);
    if (w->ownDC) SetDCImage(w->ownDC, &w->backing);
    QRect now(QPoint(0, 0), size);
    w->stale &= QRegion(now);
    w->hidden &= QRegion(now);
    InvalidateClient(w, all ? QRegion(now) : QRegion(now) - QRegion(before), true);
}

void ReleaseWindowDCs(Window* w) {
    // DCs still held by the program draw nowhere until ReleaseDC frees them.
    for (HDC dc : w->dcs) SetDCImage(dc, nullptr);
    w->dcs.clear();
    if (w->ownDC) DeleteDC(w->ownDC);
    w->ownDC = 0;
}

void PaintClient(HWND hwnd, QWidget* widget, const QRegion& exposed) {
    Window* w = FindWindowObject(hwnd);
    if (!w) return;
    // What was painted straight to the screen, or not at all as Qt could not
    // show it, is painted where it is shown now.
    bool keep = false;  // the paint goes into the window's image, kept for the next exposure
    if (!w->inQtPaint) {
        if (!w->stale.isEmpty()) {
            const QRegion again = w->stale & exposed;
            // Shown again with nothing changed (moved, uncovered): painted once
            // more, into the image this time, so that the next move costs a copy.
            keep = !again.isEmpty() && w->update.isEmpty();
            w->stale -= again;
            w->update += again;
        }
        reviveHidden(w, exposed);
        deferHidden(w, exposed);
    }
    bool onScreen = false;
    if (!w->update.isEmpty() && !w->inQtPaint) {
        std::optional<QImage> screen;
        if ((w->cls->style & CS_PAINTSWHOLEUPDATE) && !keep) {
            QPainter probe(widget);  // where Qt paints the widget; ended before the window paints
            screen = ScreenView(w, probe, exposed);
        }
        onScreen = screen.has_value();
        w->inQtPaint = true;
        w->paintTarget = onScreen ? &*screen : nullptr;
        const QtPaint outer =
            std::exchange(tQtPaint, QtPaint{hwnd, exposed.rectCount() == 1 ? exposed.boundingRect() : QRect()});
        sendPaint(hwnd);
        tQtPaint = outer;
        if (!(w = FindWindowObject(hwnd))) return;
        w->inQtPaint = false;
        w->paintTarget = nullptr;
        if (onScreen) {
            // DCs kept past the paint draw in the window's image from now on.
            for (HDC dc : w->dcs)
                if (GetDCImage(dc) == &*screen) attachToImage(dc, w);
            if (w->ownDC && GetDCImage(w->ownDC) == &*screen) attachToImage(w->ownDC, w);
            // The image keeps its older pixels there until they are needed.
            w->stale += exposed;
        }
    }
    if (w->backing.isNull()) return;
    if (!onScreen) {
        QPainter p(widget);
        for (const QRect& r : exposed) p.drawImage(r.topLeft(), w->backing, r);
    }
    QRegion extra = w->dirtyInPaint - exposed;
    w->dirtyInPaint = QRegion();
    if (!extra.isEmpty()) {
        QPointer<QWidget> guard(widget);
        QMetaObject::invokeMethod(
            widget,
            [guard, extra] {
                if (guard) guard->update(extra);
            },
            Qt::QueuedConnection);
    }
}

}  // namespace orvo

using namespace orvo;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (!hwnd) {
        for (HWND h : TopLevelWindows()) invalidateTree(h, nullptr, erase, true);
        return TRUE;
    }
    Window* w = GetWindowObject(hwnd);
    if (!w) return FALSE;
    // An inverted rectangle invalidates nothing (as the empty region it makes).
    const QRect asked = rect ? toQRect(*rect) : clientRect(w);
    if (asked.isValid()) InvalidateArea(w, asked, erase != FALSE);
    return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return FALSE;
    InvalidateClient(w, region ? RegionToQRegion(region) : QRegion(clientRect(w)), erase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return FALSE;
    if (rect) w->update -= QRegion(toQRect(*rect));
    else w->update = QRegion();
    if (w->update.isEmpty()) w->erase = false;
    return TRUE;
}

BOOL ValidateRgn(HWND hwnd, HRGN region) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return FALSE;
    if (region) w->update -= RegionToQRegion(region);
    else w->update = QRegion();
    if (w->update.isEmpty()) w->erase = false;
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return FALSE;
    if (w->update.isEmpty() || !IsWindowVisible(hwnd) || w->inQtPaint) return TRUE;
    deferHidden(w, QRegion());
    if (!w->update.isEmpty()) sendPaint(hwnd);
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
    if (!hwnd) return FALSE;
    Window* w = GetWindowObject(hwnd);
    if (!w) return FALSE;
    QRegion r = region ? RegionToQRegion(region) : rect ? QRegion(toQRect(*rect)) : QRegion(clientRect(w));
    bool children = (flags & RDW_ALLCHILDREN) != 0;
    if (flags & RDW_INVALIDATE) {
        invalidateTree(hwnd, &r, (flags & RDW_ERASE) != 0, false);
        if (children)
            for (HWND c : ChildrenOf(hwnd)) invalidateTree(c, nullptr, (flags & RDW_ERASE) != 0, true);
    }
    if (flags & RDW_VALIDATE) {
        w->update -= r;
        if (flags & RDW_NOERASE) w->erase = false;
    }
    if ((flags & RDW_FRAME) && w->frame) w->frame->update();
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        std::function<void(HWND)> now = [&](HWND h) {
            UpdateWindow(h);
            if (children)
                for (HWND c : ChildrenOf(h)) now(c);
        };
        now(hwnd);
    }
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    Window* w = GetWindowObject(hwnd);
    if (!w || !ps) return 0;
    *ps = PAINTSTRUCT{};
    const QRegion rgn = updateInClient(w);
    bool erase = w->erase;
    w->update = QRegion();
    w->erase = false;
    if (!w->paintTarget) w->stale -= rgn;  // painted into the image now
    HDC dc = makeWindowDC(w);
    if (!dc) return 0;
    // Drawing stays inside the update region, as on Windows (an empty one
    // lets nothing through).
    SetDCBaseClip(dc, rgn.isEmpty() ? QRegion(QRect(-2, -2, 1, 1)) : rgn);
    w->dcs.push_back(dc);
    ps->hdc = dc;
    ps->rcPaint = toRECT(rgn.boundingRect());
    if (erase) ps->fErase = SendMessageInternal(hwnd, WM_ERASEBKGND, WPARAM(dc), 0, true) ? FALSE : TRUE;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (!ps || !ps->hdc) return FALSE;
    if (Window* w = FindWindowObject(hwnd)) {
        auto it = std::find(w->dcs.begin(), w->dcs.end(), ps->hdc);
        if (it != w->dcs.end()) w->dcs.erase(it);
    }
    if (GetDCWindow(ps->hdc) == hwnd) DeleteDC(ps->hdc);
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return FALSE;
    if (w->update.isEmpty()) {  // the usual answer, without a region made for it
        if (rect) *rect = RECT{0, 0, 0, 0};
        return FALSE;
    }
    const QRegion r = updateInClient(w);
    if (rect) *rect = toRECT(r.boundingRect());
    if (erase && w->erase && !r.isEmpty()) {
        HDC dc = makeWindowDC(w);
        SetDCBaseClip(dc, r);
        w->erase = false;
        SendMessageInternal(hwnd, WM_ERASEBKGND, WPARAM(dc), 0, true);
        DeleteDC(dc);
    }
    return r.isEmpty() ? FALSE : TRUE;
}

int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase) {
    Window* w = GetWindowObject(hwnd);
    if (!w || !region) return ERROR;
    const QRegion r = updateInClient(w);
    copyToHrgn(r, region);
    GetUpdateRect(hwnd, nullptr, erase);
    return regionKind(r);
}

HDC GetDC(HWND hwnd) {
    if (!hwnd) return CreateScreenDC();
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    if (w->foreign && !w->frame) return CreateScreenDC();  // the desktop
    if ((w->cls->style & CS_OWNDC) && w->ownDC) return w->ownDC;
    HDC dc = makeWindowDC(w);
    if (!dc) return 0;
    if (w->cls->style & CS_OWNDC) w->ownDC = dc;
    else w->dcs.push_back(dc);
    return dc;
}

HDC GetWindowDC(HWND hwnd) { return GetDC(hwnd); }  // the client only: our frames are Qt's

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD) {
    HDC dc = GetDC(hwnd);
    if (dc && clip) SetDCBaseClip(dc, RegionToQRegion(clip));
    return dc;
}

int ReleaseDC(HWND hwnd, HDC dc) {
    if (!dc) return 0;
    Window* w = FindWindowObject(hwnd);
    if (w && dc == w->ownDC) return 1;
    if (w) {
        auto it = std::find(w->dcs.begin(), w->dcs.end(), dc);
        if (it != w->dcs.end()) w->dcs.erase(it);
    }
    // A window DC (also of a window destroyed meanwhile) or a screen DC.
    if (GetDCWindow(dc) != hwnd && hwnd) return 0;
    return DeleteDC(dc) ? 1 : 0;
}

HWND WindowFromDC(HDC dc) { return GetDCWindow(dc); }

ULONGLONG orvo::UpdateSerial(HWND hwnd) {
    const Window* w = FindWindowObject(hwnd);
    return w ? w->updateSerial : 0;
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect,
                   UINT flags) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return ERROR;
    QRect all = clientRect(w);
    QRect src = scroll ? toQRect(*scroll) & all : all;
    QRect clipR = clip ? toQRect(*clip) & all : all;
    QRect area = src & clipR;
    QRect moved = src.translated(dx, dy) & area;
    onStalePixels(hwnd, QRegion(), false);  // the image's older pixels are not moved onto the screen
    // Nor its unpainted ones: they move with the update region.
    reviveHidden(w, QRegion());
    if (!w->backing.isNull() && !moved.isEmpty()) {
        QImage piece = w->backing.copy(moved.translated(-dx, -dy));
        QPainter p(&w->backing);
        p.drawImage(moved.topLeft(), piece);
    }
    QRegion exposed = QRegion(area) - QRegion(moved);
    ++w->updateSerial;
    // The pending update region moves with the pixels.
    QRegion inside = w->update & QRegion(src);
    w->update = (w->update - QRegion(src)) + (inside.translated(dx, dy) & QRegion(area));
    if (flags & SW_SCROLLCHILDREN) {
        for (HWND c : ChildrenOf(hwnd)) {
            Window* cw = FindWindowObject(c);
            if (!cw || !cw->frame) continue;
            if (scroll && !cw->frame->geometry().intersects(src)) continue;
            QPoint p = cw->frame->pos() + QPoint(dx, dy);
            SetWindowPos(c, 0, p.x(), p.y(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if (!(w = FindWindowObject(hwnd))) return ERROR;
    }
    if (flags & SW_INVALIDATE) InvalidateClient(w, exposed, (flags & SW_ERASE) != 0);
    if (w->client) markDirty(hwnd, area);
    if (updateRect) *updateRect = toRECT(exposed.boundingRect());
    copyToHrgn(exposed, update);
    return regionKind(exposed);
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
    UINT flags = SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN);
    return ScrollWindowEx(hwnd, dx, dy, scroll, clip, 0, nullptr, flags) != ERROR;
}

BOOL LockWindowUpdate(HWND hwnd) {
    static HWND locked = 0;
    if (hwnd && locked) return FALSE;
    if (Window* old = FindWindowObject(locked); old && old->frame) old->frame->setUpdatesEnabled(true);
    locked = hwnd;
    if (Window* w = FindWindowObject(hwnd); w && w->frame) w->frame->setUpdatesEnabled(false);
    return TRUE;
}
