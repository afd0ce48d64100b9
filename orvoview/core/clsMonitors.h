// The monitors of the desktop, found once by probing, and the placement of
// forms on them: centring dialogs on their owner's monitor, filling a
// monitor with the viewer, the full-screen rectangle. Pixels of the virtual
// desktop for monitors, twips for forms.
#pragma once

#include <cstdint>

#include "orvoview/core/FormGeometry.h"
#include "platform/forms/core/Collection.h"
#include "platform/win32/winuser.h"

namespace orvoview {

// What the list asks of the window manager; the real one goes to the
// platform (Qt's screens), tests give their own desktop.
class MonitorSystem {
public:
    virtual ~MonitorSystem() = default;
    virtual int MonitorCount() = 0;  // 0: no multi-monitor support
    virtual RECT VirtualScreen() = 0;
    virtual HMONITOR MonitorFromRect(const RECT& rect, DWORD flags) = 0;
    virtual HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) = 0;
    virtual bool GetMonitorInfo(HMONITOR monitor, MONITORINFO& info) = 0;
    // The primary screen in twips, and twips per pixel.
    virtual double ScreenWidth() = 0;
    virtual double ScreenHeight() = 0;
    virtual double TwipsPerPixelX() = 0;
    virtual double TwipsPerPixelY() = 0;
};
MonitorSystem& PlatformMonitors();

// One monitor (pixels; right and bottom exclusive).
struct clsMonitor {
    int32_t Handle = 0;  // 0 the single-screen record, 1001... virtual monitors
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    int32_t WorkLeft = 0, WorkTop = 0, WorkRight = 0, WorkBottom = 0;
    int32_t Width = 0, Height = 0;
};

// Settings of the edition record the list reads (fixed in this program).
struct MultiMonitorOptions {
    bool MultiMonitorOn = false;
    bool MultiMonitorEnabled = false;
    bool MultiMonitorTempDisabled = false;
    int MultiMonitorVirtualX = 0;  // columns and rows of the virtual grid
    int MultiMonitorVirtualY = 0;
};

class clsMonitors {
public:
    // Builds the list at once (Load).
    explicit clsMonitors(MonitorSystem& system, MultiMonitorOptions options = {});

    // Keyed by the handle as decimal text, in the order first found.
    orvo::forms::Collection<clsMonitor> Monitors;
    bool MultiMonitorVirtual = false;
    MultiMonitorOptions Options;

    void Load();
    void Refresh();
    void RefreshVirtual();
    int32_t DesktopLeft();
    int32_t DesktopTop();
    int32_t DesktopWidth();
    int32_t DesktopHeight();
    int32_t GetMonitorFromXYPoint(int32_t x, int32_t y, DWORD flags);
    // -1 when the form's monitor does not matter (one monitor, not forced).
    int32_t GetMonitorFromWindow(const FormGeometry& form, DWORD flags, bool forceMultiMonitor);
    bool GetMonitorInformation(int32_t handle, clsMonitor& record);
    void CenterFormOnMonitor(FormGeometry& formToCenter, const FormGeometry* referenceForm, bool forceMultiMonitor);
    void MaxFormOnMonitor(FormGeometry& form, int32_t monitor);
    // The twips rectangle of a monitor; left unchanged when it cannot be asked.
    void GetMaxFormOnMonitor(int32_t monitor, double& l, double& t, double& w, double& h, bool noTaskbar);
    void MaxFormOnCurrnetMonitor(FormGeometry& maxForm, const FormGeometry& currentForm);
    void MaxFormOnAnotherMonitor(FormGeometry& maxForm, const FormGeometry& currentForm);
    void GetMonitorPosition(const FormGeometry& mainForm, double& l, double& t, double& w, double& h, bool noTaskbar);
    bool IsMultiMonitor() const { return Monitors.Count() > 1; }

    // The form the monitor of a missing reference is taken from (the main window).
    void SetMainForm(const FormGeometry* mainForm) { mainForm_ = mainForm; }

private:
    clsMonitor SingleScreen();
    const clsMonitor* Record(int32_t handle) const;
    int32_t VirtualMonitorOf(const FormGeometry& form) const;
    void FillScreen(FormGeometry& form);

    MonitorSystem& system_;
    const FormGeometry* mainForm_ = nullptr;
};

// The program's list, made on first use with the platform's monitors.
clsMonitors& Monitors();

// mdlMonitor: the free functions the forms call.
bool IsMultiMonitor();
// Centres form on the monitor of reference (the main window when null).
void CenterForm(FormGeometry& form, const FormGeometry* reference, bool forceMultiMonitor);
// Pages for n images at x by y per page: 1 when x or y is 0.
int32_t PageCount(int32_t n, int16_t x, int16_t y);
// The 1-based first index of the last page; 1 for an empty list.
int32_t LastPageFirstIndex(int32_t n, int16_t x, int16_t y);
// Keeps the window above all others (or not) without moving or sizing it.
void SetTopMost(HWND hwnd, bool on);

}  // namespace orvoview
