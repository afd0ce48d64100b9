/*
 * Keeps a list of the monitors, real or virtual, and places forms on them. Refresh fills the list
 * by probing the desktop; RefreshVirtual replaces it with a grid of cells cut from the first
 * monitor. The placing methods find a monitor's handle, take its rectangle from the system or,
 * while MultiMonitorVirtual is set, from the list, and move the form. Monitor records are in
 * pixels and form positions in twips, so rectangles are multiplied by the twips per pixel on the
 * way. A handle of 0 means no monitor, and -1 means that several monitors are not in use.
 */
#include "orvoview/core/clsMonitors.h"

#include <algorithm>
#include <cmath>

#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/Conversion.h"

namespace orvoview {
namespace forms = orvo::forms;

namespace {

// The handles of the virtual monitors count from here, apart from the real ones'.
constexpr int32_t kFirstVirtualHandle = 1001;

class PlatformMonitorSystem final : public MonitorSystem {
public:
    int MonitorCount() override { return GetSystemMetrics(SM_CMONITORS); }
    RECT VirtualScreen() override {
        const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
        // The system reports position and size, while a RECT holds the far edges: x = -1920 with a
        // width of 3840 gives right = 1920.
        return {x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    }
    HMONITOR MonitorFromRect(const RECT& rect, DWORD flags) override { return ::MonitorFromRect(&rect, flags); }
    HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) override { return ::MonitorFromWindow(hwnd, flags); }
    bool GetMonitorInfo(HMONITOR monitor, MONITORINFO& info) override { return GetMonitorInfoA(monitor, &info); }
    double ScreenWidth() override { return forms::Screen().Width(); }
    double ScreenHeight() override { return forms::Screen().Height(); }
    double TwipsPerPixelX() override { return forms::Screen().TwipsPerPixelX(); }
    double TwipsPerPixelY() override { return forms::Screen().TwipsPerPixelY(); }
};

String Key(int32_t handle) { return forms::CStr(long(handle)); }

// The runtime's "\" on two whole numbers: both rounded, the quotient truncated.
double Half(double v) { return double(forms::IntDiv(v, 2)); }

int32_t Rounded(double v) { return int32_t(forms::Round(v)); }

}  // namespace

MonitorSystem& PlatformMonitors() {
    static PlatformMonitorSystem system;
    return system;
}

// The system object is kept by reference and queried at once by Load, so it must be ready before
// this object and outlive it.
clsMonitors::clsMonitors(MonitorSystem& system, MultiMonitorOptions options) : Options(options), system_(system) {
    Load();
}

void clsMonitors::Load() {
    MultiMonitorVirtual = false;
    Refresh();
}

// Used when the system counts no monitors. Screen sizes come in twips: 15360 at 15 twips per pixel
// gives 1024 pixels. The work area equals the whole screen.
clsMonitor clsMonitors::SingleScreen() {
    clsMonitor m;
    m.Right = forms::IntDiv(system_.ScreenWidth(), system_.TwipsPerPixelX());
    m.Bottom = forms::IntDiv(system_.ScreenHeight(), system_.TwipsPerPixelY());
    m.WorkRight = m.Right;
    m.WorkBottom = m.Bottom;
    m.Width = m.Right;
    m.Height = m.Bottom;
    return m;
}

// Monitors enter the list in the order the probe meets them, row by row from the top left. That
// order matters: RefreshVirtual divides the first record, and the searches for another monitor
// take the first one that differs.
void clsMonitors::Refresh() {
    Monitors.Clear();
    if (system_.MonitorCount() == 0) {
        Monitors.Add(SingleScreen(), u"0");
        return;
    }
    const int32_t left = DesktopLeft(), top = DesktopTop(), width = DesktopWidth(), height = DesktopHeight();
    // The probe runs to the desktop's width and height as it always has; a
    // desktop that does not start at the origin is covered to its far edge too.
    const int32_t lastX = std::max(width, left + width), lastY = std::max(height, top + height);
    // A probe in the middle of every 640 x 480 tile finds each monitor of that size or more.
    constexpr int32_t kTileWidth = 640, kTileHeight = 480;
    // The 64-bit counters can step past the last position without overflowing, even when it lies
    // near the 32-bit limit.
    for (int64_t y = top; y <= lastY; y += kTileHeight) {
        for (int64_t x = left; x <= lastX; x += kTileWidth) {
            // A 1920 x 1080 monitor at the origin is probed at x = 320, 960, 1600 and 2240.
            // MONITOR_DEFAULTTONULL makes a probe in a gap return 0 instead of a neighbour; a
            // monitor hit repeatedly is added once, because its handle is the key.
            const int32_t handle =
                GetMonitorFromXYPoint(int32_t(x + kTileWidth / 2), int32_t(y + kTileHeight / 2), MONITOR_DEFAULTTONULL);
            if (handle == 0 || handle == -1 || Monitors.Exists(Key(handle))) continue;
            clsMonitor record;
            GetMonitorInformation(handle, record);
            Monitors.Add(record, Key(handle));
        }
    }
}

void clsMonitors::RefreshVirtual() {
    if (Monitors.Count() == 0) Refresh();
    // This has to be a copy, since the list it comes from is cleared next.
    const clsMonitor m = Monitors.Item(1);
    Monitors.Clear();
    if (system_.MonitorCount() == 0) {
        Monitors.Add(SingleScreen(), u"0");
        return;
    }
    // At least one column and one row, so the divisions below never meet a zero.
    const int columns = std::max(1, Options.MultiMonitorVirtualX), rows = std::max(1, Options.MultiMonitorVirtualY);
    int32_t handle = kFirstVirtualHandle;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= columns; ++c) {
            clsMonitor cell;
            cell.Handle = handle;
            // Each edge is computed from the full width, not by adding up cell widths, so
            // neighbours share it exactly: 1000 pixels in 3 columns give 0, 333, 667 and 1000.
            cell.Left = Rounded(double(c - 1) * m.Width / columns);
            cell.Right = Rounded(double(c) * m.Width / columns);
            cell.Top = Rounded(double(r - 1) * m.Height / rows);
            cell.Bottom = Rounded(double(r) * m.Height / rows);
            // Each cell starts with its whole area as work area. With a 40-pixel taskbar at the
            // bottom of a 1920 x 1080 monitor and 2 x 2 cells, only the lower two are cut, to a
            // WorkBottom of 1040; the upper two keep 540.
            cell.WorkLeft = cell.Left, cell.WorkRight = cell.Right;
            cell.WorkTop = cell.Top, cell.WorkBottom = cell.Bottom;
            // Only the first side of the monitor whose work area is cut (the taskbar's) is taken over.
            if (m.WorkLeft != m.Left) {
                if (c == 1) cell.WorkLeft = m.WorkLeft;
            } else if (m.WorkRight != m.Right) {
                if (c == columns) cell.WorkRight = m.WorkRight;
            } else if (m.WorkTop != m.Top) {
                if (r == 1) cell.WorkTop = m.WorkTop;
            } else if (m.WorkBottom != m.Bottom) {
                if (r == rows) cell.WorkBottom = m.WorkBottom;
            }
            cell.Width = cell.Right - cell.Left;
            cell.Height = cell.Bottom - cell.Top;
            Monitors.Add(cell, Key(handle));
            ++handle;
        }
    }
}

int32_t clsMonitors::DesktopLeft() { return system_.MonitorCount() ? system_.VirtualScreen().left : 0; }
int32_t clsMonitors::DesktopTop() { return system_.MonitorCount() ? system_.VirtualScreen().top : 0; }

int32_t clsMonitors::DesktopWidth() {
    if (!system_.MonitorCount()) return forms::IntDiv(system_.ScreenWidth(), system_.TwipsPerPixelX());
    const RECT r = system_.VirtualScreen();
    return r.right - r.left;
}

int32_t clsMonitors::DesktopHeight() {
    if (!system_.MonitorCount()) return forms::IntDiv(system_.ScreenHeight(), system_.TwipsPerPixelY());
    const RECT r = system_.VirtualScreen();
    return r.bottom - r.top;
}

int32_t clsMonitors::GetMonitorFromXYPoint(int32_t x, int32_t y, DWORD flags) {
    // The right and bottom edges of a RECT are exclusive, so this covers exactly one pixel.
    const RECT r{x, y, x + 1, y + 1};
    return int32_t(system_.MonitorFromRect(r, flags));
}

// forceMultiMonitor skips the check that would give -1. In virtual mode the handle comes from the
// list and flags has no effect.
int32_t clsMonitors::GetMonitorFromWindow(const FormGeometry& form, DWORD flags, bool forceMultiMonitor) {
    if (!forceMultiMonitor && !IsMultiMonitor()) return -1;
    if (MultiMonitorVirtual) return VirtualMonitorOf(form);
    return int32_t(system_.MonitorFromWindow(form.hWnd(), flags));
}

bool clsMonitors::GetMonitorInformation(int32_t handle, clsMonitor& record) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    const bool ok = system_.GetMonitorInfo(HMONITOR(handle), info);
    // After a failed query the record is all zeros apart from the handle, whatever the call left
    // in info.
    if (!ok) info = MONITORINFO{};
    record.Handle = handle;
    record.Left = info.rcMonitor.left, record.Right = info.rcMonitor.right;
    record.Top = info.rcMonitor.top, record.Bottom = info.rcMonitor.bottom;
    record.WorkLeft = info.rcWork.left, record.WorkRight = info.rcWork.right;
    record.WorkTop = info.rcWork.top, record.WorkBottom = info.rcWork.bottom;
    record.Height = record.Bottom - record.Top;
    record.Width = record.Right - record.Left;
    return ok;
}

// The pointer leads into the list, so it must not be kept across Refresh or RefreshVirtual, which
// clear it.
const clsMonitor* clsMonitors::Record(int32_t handle) const {
    for (const clsMonitor& m : Monitors)
        if (m.Handle == handle) return &m;
    return nullptr;
}

int32_t clsMonitors::VirtualMonitorOf(const FormGeometry& form) const {
    const double tx = system_.TwipsPerPixelX(), ty = system_.TwipsPerPixelY();
    const double left = form.Left(), top = form.Top();
    // The left and top edges belong to a cell, the right and bottom edges to the next. With cells
    // at 0 to 960 and 960 to 1920 and 15 twips per pixel, a form at 14400 is in the second.
    // Raising negative positions to 0 keeps a form slightly off the left or top edge in the first
    // cell. A form outside all cells counts as on the first record.
    for (const clsMonitor& m : Monitors)
        if (tx * m.Left <= std::max(0.0, left) && left < tx * m.Right && ty * m.Top <= std::max(0.0, top) &&
            top < ty * m.Bottom)
            return m.Handle;
    return Monitors.Count() ? Monitors.Item(1).Handle : 0;
}

void clsMonitors::FillScreen(FormGeometry& form) { form.Move(0, 0, system_.ScreenWidth(), system_.ScreenHeight()); }

void clsMonitors::CenterFormOnMonitor(FormGeometry& form, const FormGeometry* referenceForm, bool forceMultiMonitor) {
    const double w = form.Width(), h = form.Height();
    auto centreOnScreen = [&] { form.Move(Half(system_.ScreenWidth() - w), Half(system_.ScreenHeight() - h)); };
    if (!forceMultiMonitor && Monitors.Count() <= 1) return centreOnScreen();
    const double tx = system_.TwipsPerPixelX(), ty = system_.TwipsPerPixelY();
    if (MultiMonitorVirtual) {
        // The main form stands in when no reference is given; without either, the form is centred
        // on the screen.
        const FormGeometry* reference = referenceForm ? referenceForm : mainForm_;
        const clsMonitor* m = reference ? Record(VirtualMonitorOf(*reference)) : nullptr;
        if (!m) return centreOnScreen();
        const double W = Rounded(tx * (m->WorkRight - m->WorkLeft)), H = Rounded(ty * (m->WorkBottom - m->WorkTop));
        return form.Move(tx * m->Left + Half(W - w), ty * m->Top + Half(H - h));
    }
    const int32_t handle = referenceForm
                               ? GetMonitorFromWindow(*referenceForm, MONITOR_DEFAULTTOPRIMARY, forceMultiMonitor)
                               : GetMonitorFromXYPoint(1, 1, MONITOR_DEFAULTTOPRIMARY);
    if (handle == 0 || handle == -1) return centreOnScreen();
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!system_.GetMonitorInfo(HMONITOR(handle), info)) return;  // the form stays where it is
    // The origin is the monitor's own, the size its work area's.
    const double W = Rounded(tx * (info.rcWork.right - info.rcWork.left));
    const double H = Rounded(ty * (info.rcWork.bottom - info.rcWork.top));
    form.Move(tx * info.rcMonitor.left + Half(W - w), ty * info.rcMonitor.top + Half(H - h));
}

// A virtual monitor gives the form its work area, a real one its full area. An unknown virtual
// handle falls back to the whole screen, while a failed query for a real one is logged and leaves
// the form where it is.
void clsMonitors::MaxFormOnMonitor(FormGeometry& form, int32_t monitor) {
    if (!IsMultiMonitor() || monitor == 0) return FillScreen(form);
    const double tx = system_.TwipsPerPixelX(), ty = system_.TwipsPerPixelY();
    if (MultiMonitorVirtual) {
        const clsMonitor* m = Record(monitor);
        if (!m) return FillScreen(form);
        return form.Move(tx * m->WorkLeft, ty * m->WorkTop, Rounded(tx * (m->WorkRight - m->WorkLeft)),
                         Rounded(ty * (m->WorkBottom - m->WorkTop)));
    }
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!system_.GetMonitorInfo(HMONITOR(monitor), info)) {
        LogError(u"clsMonitors.MaxFormOnMonitor", 5, u"No such monitor");
        return;
    }
    // The full monitor, taskbar included.
    const RECT& r = info.rcMonitor;
    form.Move(tx * r.left, ty * r.top, Rounded(tx * (r.right - r.left)), Rounded(ty * (r.bottom - r.top)));
}

// The results are in twips. When the monitor cannot be found, all four keep the caller's values,
// so they should be set beforehand. noTaskbar chooses between the two areas of a real monitor
// only; a virtual one gives its work area either way.
void clsMonitors::GetMaxFormOnMonitor(int32_t monitor, double& l, double& t, double& w, double& h, bool noTaskbar) {
    if (!(IsMultiMonitor() || noTaskbar) || monitor == 0) {
        l = 0, t = 0, w = system_.ScreenWidth(), h = system_.ScreenHeight();
        return;
    }
    const double tx = system_.TwipsPerPixelX(), ty = system_.TwipsPerPixelY();
    RECT r{};
    if (MultiMonitorVirtual) {
        const clsMonitor* m = Record(monitor);
        if (!m) return;
        r = {m->WorkLeft, m->WorkTop, m->WorkRight, m->WorkBottom};
    } else {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (!system_.GetMonitorInfo(HMONITOR(monitor), info)) return;
        r = noTaskbar ? info.rcWork : info.rcMonitor;
    }
    l = tx * r.left, t = ty * r.top;
    w = Rounded(tx * (r.right - r.left)), h = Rounded(ty * (r.bottom - r.top));
}

void clsMonitors::MaxFormOnCurrnetMonitor(FormGeometry& maxForm, const FormGeometry& currentForm) {
    // When several monitors are not in use the handle is -1, but MaxFormOnMonitor checks for that
    // case first and fills the screen.
    MaxFormOnMonitor(maxForm, GetMonitorFromWindow(currentForm, MONITOR_DEFAULTTOPRIMARY, false));
}

void clsMonitors::MaxFormOnAnotherMonitor(FormGeometry& maxForm, const FormGeometry& currentForm) {
    // With multi-monitor use off this is -1, so the first record already differs and
    // MaxFormOnMonitor fills the screen. If the list holds only the current monitor, the form is
    // not moved.
    const int32_t current = GetMonitorFromWindow(currentForm, MONITOR_DEFAULTTOPRIMARY, false);
    for (const clsMonitor& m : Monitors)
        if (m.Handle != current) return MaxFormOnMonitor(maxForm, m.Handle);
}

void clsMonitors::GetMonitorPosition(const FormGeometry& mainForm, double& l, double& t, double& w, double& h,
                                     bool noTaskbar) {
    int32_t monitor = 0;
    if (!Options.MultiMonitorTempDisabled && Options.MultiMonitorOn && Options.MultiMonitorEnabled &&
        Monitors.Count() > 1) {
        const int32_t current = GetMonitorFromWindow(mainForm, MONITOR_DEFAULTTOPRIMARY, false);
        const clsMonitor* other = nullptr;
        for (const clsMonitor& m : Monitors)
            if (!other && m.Handle != current) other = &m;
        if (!other) return;
        monitor = other->Handle;
    } else {
        // noTaskbar also forces the lookup: GetMaxFormOnMonitor needs a real handle to find the
        // work area, even with multi-monitor use off. Without it the -1 leads to the whole screen
        // there.
        monitor = GetMonitorFromWindow(mainForm, MONITOR_DEFAULTTOPRIMARY, noTaskbar);
    }
    GetMaxFormOnMonitor(monitor, l, t, w, h, noTaskbar);
}

clsMonitors& Monitors() {
    // PlatformMonitors() is constructed first and therefore destroyed after this object, which
    // refers to it.
    static clsMonitors monitors(PlatformMonitors());
    return monitors;
}

// Asks the shared instance. Inside clsMonitors the same name means the object's own method.
bool IsMultiMonitor() { return Monitors().IsMultiMonitor(); }

void CenterForm(FormGeometry& form, const FormGeometry* reference, bool forceMultiMonitor) {
    Monitors().CenterFormOnMonitor(form, reference, forceMultiMonitor);
}

// Rounds up: 10 items on 2 x 2 pages give 2.5 and so 3 pages, 8 give 2 and none give 0. A zero
// dimension counts as one page and avoids dividing by it.
int32_t PageCount(int32_t n, int16_t x, int16_t y) {
    if (x == 0 || y == 0) return 1;
    const double pages = double(n) / x / y;
    const double whole = std::trunc(pages);
    return int32_t(whole) + (pages != whole ? 1 : 0);
}

int32_t LastPageFirstIndex(int32_t n, int16_t x, int16_t y) {
    // An empty list has no last page; its first index is still 1, never below.
    const int32_t pages = std::max(PageCount(n, x, y), 1);
    // Indexes count from 1: 10 items on 2 x 2 pages make 3 pages, and the last starts at 2 × 2 × 2
    // + 1 = 9.
    return int32_t(x) * (pages - 1) * y + 1;
}

void SetTopMost(HWND hwnd, bool on) {
    // The two flags make Windows ignore the zero position and size, so the window keeps its place.
    SetWindowPos(hwnd, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

}  // namespace orvoview
