// The monitor list and form placement on a desktop given by a fake.
#include <gtest/gtest.h>

#include <vector>

#include "orvoview/core/core_support.h"
#include "orvoview/core/clsMonitors.h"

using namespace orvoview;

namespace {

// Screens as the window manager reports them; handles 11, 12, ... in order.
class FakeDesktop : public MonitorSystem {
public:
    struct Screen {
        RECT bounds, work;
    };
    std::vector<Screen> screens;
    bool multiMonitorSupport = true;
    HWND windowOnScreen[8] = {};  // window handle -> screen index + 1
    int probes = 0;

    int MonitorCount() override { return multiMonitorSupport ? int(screens.size()) : 0; }
    RECT VirtualScreen() override {
        RECT r = screens.at(0).bounds;
        for (const auto& s : screens) {
            r.left = std::min(r.left, s.bounds.left), r.top = std::min(r.top, s.bounds.top);
            r.right = std::max(r.right, s.bounds.right), r.bottom = std::max(r.bottom, s.bounds.bottom);
        }
        return r;
    }
    HMONITOR MonitorFromRect(const RECT& r, DWORD flags) override {
        ++probes;
        for (size_t i = 0; i < screens.size(); ++i) {
            const RECT& b = screens[i].bounds;
            if (r.left >= b.left && r.left < b.right && r.top >= b.top && r.top < b.bottom) return HMONITOR(11 + i);
        }
        return flags == MONITOR_DEFAULTTOPRIMARY ? HMONITOR(11) : 0;
    }
    HMONITOR MonitorFromWindow(HWND hwnd, DWORD) override {
        for (size_t i = 0; i < screens.size(); ++i)
            if (windowOnScreen[i] == hwnd) return HMONITOR(11 + i);
        return 11;
    }
    bool GetMonitorInfo(HMONITOR m, MONITORINFO& info) override {
        const size_t i = size_t(m) - 11;
        if (m < 11 || i >= screens.size() || info.cbSize != 40) return false;
        info.rcMonitor = screens[i].bounds;
        info.rcWork = screens[i].work;
        return true;
    }
    double ScreenWidth() override { return 1280 * 15.0; }
    double ScreenHeight() override { return 1024 * 15.0; }
    double TwipsPerPixelX() override { return 15; }
    double TwipsPerPixelY() override { return 15; }
};

// A form with a window handle and a size (twips), at 0, 0.
core_test::FakeForm Form(HWND hwnd, double width, double height) {
    return core_test::FakeForm(u"frmFake", hwnd, 0, 0, width, height);
}

// Two 1280 x 1024 screens: the primary at 0 with a taskbar of 40 pixels,
// the second left of it at -1280.
FakeDesktop TwoScreens() {
    FakeDesktop d;
    d.screens = {{{0, 0, 1280, 1024}, {0, 0, 1280, 984}}, {{-1280, 0, 0, 1024}, {-1280, 0, 0, 1024}}};
    return d;
}

}  // namespace

TEST(Monitors, ProbingFindsEachScreenOnceFromTheDesktopsLeft) {
    FakeDesktop desktop = TwoScreens();
    clsMonitors list(desktop);
    ASSERT_EQ(list.Monitors.Count(), 2);
    // Rows from the top, each from the left: the screen at negative x comes first.
    EXPECT_EQ(list.Monitors.Item(1).Handle, 12);
    EXPECT_EQ(list.Monitors.Item(1).Left, -1280);
    EXPECT_EQ(list.Monitors.Item(2).Handle, 11);
    EXPECT_EQ(list.Monitors.Item(2).WorkBottom, 984);
    EXPECT_EQ(list.Monitors.Item(u"11").Width, 1280);
    EXPECT_TRUE(list.IsMultiMonitor());
    EXPECT_EQ(list.DesktopLeft(), -1280);
    EXPECT_EQ(list.DesktopWidth(), 2560);

    // Side by side from 0: the left one first.
    FakeDesktop plain;
    plain.screens = {{{1280, 0, 2560, 1024}, {1280, 0, 2560, 1024}}, {{0, 0, 1280, 1024}, {0, 0, 1280, 1024}}};
    clsMonitors second(plain);
    ASSERT_EQ(second.Monitors.Count(), 2);
    EXPECT_EQ(second.Monitors.Item(1).Left, 0);
}

TEST(Monitors, WithoutMultiMonitorSupportOneScreenRecord) {
    FakeDesktop desktop = TwoScreens();
    desktop.multiMonitorSupport = false;
    clsMonitors list(desktop);
    ASSERT_EQ(list.Monitors.Count(), 1);
    const clsMonitor& m = list.Monitors.Item(u"0");
    EXPECT_EQ(m.Handle, 0);
    EXPECT_EQ(m.Right, 1280);
    EXPECT_EQ(m.Bottom, 1024);
    EXPECT_EQ(m.WorkRight, 1280);
    EXPECT_FALSE(list.IsMultiMonitor());
}

TEST(Monitors, DialogsCentreOnTheirOwnersMonitorsWorkArea) {
    FakeDesktop desktop = TwoScreens();
    desktop.windowOnScreen[1] = 77;  // the owner is on the left screen
    clsMonitors list(desktop);
    auto owner = Form(77, 6000, 4000);
    auto dialog = Form(78, 3000, 2000);
    list.CenterFormOnMonitor(dialog, &owner, true);
    EXPECT_EQ(dialog.Left(), -1280 * 15 + (1280 * 15 - 3000) / 2);
    EXPECT_EQ(dialog.Top(), (1024 * 15 - 2000) / 2);
    // On the primary, the work area (taskbar left out) sets the height.
    desktop.windowOnScreen[1] = 0;
    list.CenterFormOnMonitor(dialog, &owner, true);
    EXPECT_EQ(dialog.Left(), (1280 * 15 - 3000) / 2);
    EXPECT_EQ(dialog.Top(), (984 * 15 - 2000) / 2);
}

TEST(Monitors, OneScreenCentresOnTheScreenUnlessForced) {
    FakeDesktop desktop;
    desktop.screens = {{{0, 0, 1280, 1024}, {0, 0, 1280, 984}}};
    clsMonitors list(desktop);
    auto main = Form(5, 9000, 9000);
    auto dialog = Form(6, 3001, 2001);
    EXPECT_EQ(list.GetMonitorFromWindow(main, 1, false), -1);
    list.CenterFormOnMonitor(dialog, &main, false);
    EXPECT_EQ(dialog.Left(), (19200 - 3001) / 2);  // 8099: the half truncated
    EXPECT_EQ(dialog.Top(), (15360 - 2001) / 2);
    list.CenterFormOnMonitor(dialog, &main, true);
    EXPECT_EQ(dialog.Top(), (984 * 15 - 2001) / 2);
}

TEST(Monitors, TheViewerFillsTheMainWindowsMonitorTaskbarIncluded) {
    FakeDesktop desktop = TwoScreens();
    desktop.windowOnScreen[0] = 5;  // the main window is on the primary
    clsMonitors list(desktop);
    auto main = Form(5, 9000, 9000);
    auto viewer = Form(6, 100, 100);
    list.MaxFormOnCurrnetMonitor(viewer, main);
    EXPECT_EQ(viewer.Left(), 0);
    EXPECT_EQ(viewer.Width(), 1280 * 15);
    EXPECT_EQ(viewer.Height(), 1024 * 15);
    list.MaxFormOnAnotherMonitor(viewer, main);
    EXPECT_EQ(viewer.Left(), -1280 * 15);

    double l = 1, t = 1, w = 1, h = 1;
    list.GetMaxFormOnMonitor(11, l, t, w, h, true);
    EXPECT_EQ(h, 984 * 15);
    list.GetMaxFormOnMonitor(11, l, t, w, h, false);
    EXPECT_EQ(h, 1024 * 15);
    list.GetMaxFormOnMonitor(99, l = 1, t = 1, w = 1, h = 1, false);  // unknown monitor: unchanged
    EXPECT_EQ(l + t + w + h, 4);
    // The full-screen view goes to the main window's own monitor (multi-monitor mode is off).
    list.GetMonitorPosition(main, l, t, w, h, false);
    EXPECT_EQ(l, 0);
    list.Options.MultiMonitorOn = list.Options.MultiMonitorEnabled = true;
    list.GetMonitorPosition(main, l, t, w, h, false);
    EXPECT_EQ(l, -1280 * 15);
}

TEST(Monitors, VirtualGridSplitsTheFirstMonitor) {
    FakeDesktop desktop;
    desktop.screens = {{{0, 0, 1280, 1024}, {0, 0, 1280, 984}}};
    clsMonitors list(desktop, MultiMonitorOptions{false, false, false, 2, 2});
    list.RefreshVirtual();
    list.MultiMonitorVirtual = true;
    ASSERT_EQ(list.Monitors.Count(), 4);
    const clsMonitor& last = list.Monitors.Item(u"1004");
    EXPECT_EQ(last.Left, 640);
    EXPECT_EQ(last.Top, 512);
    EXPECT_EQ(last.WorkBottom, 984);  // the bottom row keeps the taskbar out
    EXPECT_EQ(list.Monitors.Item(u"1001").WorkBottom, 512);
    auto form = Form(5, 100, 100);
    form.Move(700 * 15, 600 * 15, {}, {});
    EXPECT_EQ(list.GetMonitorFromWindow(form, 1, true), 1004);
    auto viewer = Form(6, 100, 100);
    list.MaxFormOnMonitor(viewer, 1004);
    EXPECT_EQ(viewer.Height(), (984 - 512) * 15);
}

TEST(Monitors, Pages) {
    EXPECT_EQ(PageCount(10, 2, 2), 3);
    EXPECT_EQ(PageCount(8, 2, 2), 2);
    EXPECT_EQ(PageCount(5, 0, 3), 1);
    EXPECT_EQ(LastPageFirstIndex(10, 2, 2), 9);
    EXPECT_EQ(LastPageFirstIndex(8, 2, 2), 5);
    EXPECT_EQ(LastPageFirstIndex(0, 3, 4), 1);  // an empty list: never a negative index
}
