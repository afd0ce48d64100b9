// Monitors: an HMONITOR per Qt screen.
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>

#include "platform/win32/handles.h"
#include "platform/win32/qtapp.h"
#include "platform/win32/window_internal.h"

namespace orvo {
namespace {

// Gives each Qt screen a handle and answers the Win32 monitor queries from Qt's screen geometry.
// Lookups by point, rectangle or window settle on a QScreen and turn it into a handle through
// handleOf; screenOf goes the other way for monitorInfo. The handle table and the map inside
// handleOf are shared by all these calls. The table holds screens by QPointer, so the handle of a
// screen that has been destroyed resolves to null.
struct Monitor {
    QPointer<QScreen> screen;
};

HandleTable<Monitor>& monitors() {
    static HandleTable<Monitor> t(HandleKind::Monitor);
    return t;
}

HMONITOR handleOf(QScreen* s) {
    static std::map<QScreen*, HMONITOR> known;
    if (!s) return 0;
    auto it = known.find(s);
    if (it != known.end()) {
        Monitor* m = monitors().get(it->second);
        // A new screen may be allocated at the address of a destroyed one; the old entry's
        // QPointer is null by then, so the comparison fails and the screen gets a fresh handle.
        if (m && m->screen == s) return it->second;
    }
    auto m = std::make_unique<Monitor>();
    m->screen = s;
    HMONITOR h = monitors().add(std::move(m));
    known[s] = h;
    return h;
}

QScreen* screenOf(HMONITOR h) {
    Monitor* m = monitors().get(h);
    return m ? m->screen.data() : nullptr;
}

QList<QScreen*> screens() {
    if (!EnsureGuiApplication()) return {};
    return QGuiApplication::screens();
}

HMONITOR fallback(const QRect& r, DWORD flags) {
    if (flags == MONITOR_DEFAULTTOPRIMARY) return handleOf(QGuiApplication::primaryScreen());
    if (flags != MONITOR_DEFAULTTONEAREST) return 0;
    QScreen* best = nullptr;
    long long bestDist = LLONG_MAX;
    for (QScreen* s : screens()) {
        QRect g = s->geometry();
        // The gap along one axis, 0 where the spans overlap. QRect::right() is inclusive: for a
        // screen covering x 0 to 1919 and a point at 2000, dx is 2000 - 1919 = 81.
        long long dx = std::max({g.left() - r.right(), r.left() - g.right(), 0});
        long long dy = std::max({g.top() - r.bottom(), r.top() - g.bottom(), 0});
        if (dx * dx + dy * dy < bestDist) bestDist = dx * dx + dy * dy, best = s;
    }
    return handleOf(best);
}

// RECT's right and bottom are exclusive, so they come from left + width: a screen 1920 wide at 0
// gives 1920, where QRect::right() would give 1919.
RECT toRECT(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

template <class Ch>
void deviceName(Ch* out, int index) {
    std::string s = "\\\\.\\DISPLAY" + std::to_string(index + 1);
    size_t n = std::min(s.size(), size_t(CCHDEVICENAME - 1));
    for (size_t i = 0; i < n; ++i) out[i] = Ch(s[i]);
    out[n] = 0;
}

template <class Ex>
BOOL monitorInfo(HMONITOR h, MONITORINFO* info) {
    QScreen* s = screenOf(h);
    // The caller must set cbSize first: it tells whether the buffer has room for szDevice, which
    // is written only for the larger size.
    if (!s || !info || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(Ex))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->rcMonitor = toRECT(s->geometry());
    info->rcWork = toRECT(s->availableGeometry());
    info->dwFlags = s == QGuiApplication::primaryScreen() ? MONITORINFOF_PRIMARY : 0;
    if (info->cbSize == sizeof(Ex))
        deviceName(reinterpret_cast<Ex*>(info)->szDevice, int(QGuiApplication::screens().indexOf(s)));
    return TRUE;
}

}  // namespace
}  // namespace orvo

using namespace orvo;

HMONITOR MonitorFromPoint(POINT pt, DWORD flags) {
    QPoint p(pt.x, pt.y);
    for (QScreen* s : screens())
        if (s->geometry().contains(p)) return handleOf(s);
    return fallback(QRect(p, QSize(1, 1)), flags);
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
    if (!rect) return 0;
    QRect r(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
    // An empty or inverted rectangle counts as the single pixel at its top left, since it could
    // overlap no screen.
    if (rect->right <= rect->left || rect->bottom <= rect->top) r = QRect(rect->left, rect->top, 1, 1);
    QScreen* best = nullptr;
    long long bestArea = 0;
    for (QScreen* s : screens()) {
        QRect i = s->geometry() & r;
        long long a = i.isEmpty() ? 0 : (long long)i.width() * i.height();
        if (a > bestArea) bestArea = a, best = s;
    }
    return best ? handleOf(best) : fallback(r, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
    RECT r;
    // With no window rectangle there is no position to measure from, so nearest becomes primary.
    if (!GetWindowRect(hwnd, &r))
        return fallback(QRect(0, 0, 1, 1), flags == MONITOR_DEFAULTTONEAREST ? MONITOR_DEFAULTTOPRIMARY : flags);
    return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfoA(HMONITOR h, MONITORINFO* info) { return monitorInfo<MONITORINFOEXA>(h, info); }
BOOL GetMonitorInfoW(HMONITOR h, MONITORINFO* info) { return monitorInfo<MONITORINFOEXW>(h, info); }

BOOL EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC proc, LPARAM data) {
    if (!proc) return FALSE;
    for (QScreen* s : screens()) {
        QRect g = s->geometry();
        // The callback receives only the part of the screen inside clip, and screens wholly
        // outside are skipped.
        if (clip) g &= QRect(QPoint(clip->left, clip->top), QPoint(clip->right - 1, clip->bottom - 1));
        if (g.isEmpty()) continue;
        RECT r = toRECT(g);
        if (!proc(handleOf(s), dc, &r, data)) break;
    }
    return TRUE;
}
