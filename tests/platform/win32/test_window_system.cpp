// Monitors, system metrics and parameters, system colours and message boxes.
#include "window_util.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>

using namespace wintest;

namespace {

// Expected values come from Qt's primary screen where the display decides them, and are fixed
// numbers for colours, fonts and message box answers.
class SystemSurface : public WindowTest {};

TEST_F(SystemSurface, MonitorsFollowQtScreensWithTheFallbacksWindowsHas) {
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    QRect g = primary->geometry();
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), int(QGuiApplication::screens().size()));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), g.width());
    // The virtual screen spans all monitors, so it may start left of the primary one and be wider;
    // equality would hold only for some layouts.
    EXPECT_LE(GetSystemMetrics(SM_XVIRTUALSCREEN), g.left());
    EXPECT_GE(GetSystemMetrics(SM_CXVIRTUALSCREEN), g.width());

    HMONITOR m = MonitorFromPoint(POINT{g.left() + 1, g.top() + 1}, MONITOR_DEFAULTTONULL);
    ASSERT_NE(m, 0u);
    // A point far off every screen separates the three flags: no monitor, the nearest one, or the
    // primary one.
    POINT far{g.right() + 100000, g.bottom() + 100000};
    EXPECT_EQ(MonitorFromPoint(far, MONITOR_DEFAULTTONULL), 0u);
    EXPECT_EQ(MonitorFromPoint(far, MONITOR_DEFAULTTONEAREST), m);
    EXPECT_EQ(MonitorFromPoint(far, MONITOR_DEFAULTTOPRIMARY), m);
    RECT r{g.left(), g.top(), g.left() + 10, g.top() + 10};
    EXPECT_EQ(MonitorFromRect(&r, MONITOR_DEFAULTTONULL), m);
    HWND w = Top(QRect(g.left() + 5, g.top() + 5, 50, 50));
    EXPECT_EQ(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), m);

    MONITORINFOEXA ex{};
    // The size tells GetMonitorInfoA which structure it was given; only the larger one has room
    // for szDevice.
    ex.cbSize = sizeof ex;
    ASSERT_TRUE(GetMonitorInfoA(m, reinterpret_cast<MONITORINFO*>(&ex)));
    EXPECT_EQ(ex.rcMonitor.right - ex.rcMonitor.left, g.width());
    EXPECT_EQ(ex.dwFlags, MONITORINFOF_PRIMARY);
    EXPECT_STREQ(ex.szDevice, "\\\\.\\DISPLAY1");
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.right - work.left, ex.rcWork.right - ex.rcWork.left);
    MONITORINFO bad{};
    // 12 bytes match neither MONITORINFO nor MONITORINFOEXA, so the call has to fail even though
    // the monitor is valid.
    bad.cbSize = 12;
    EXPECT_FALSE(GetMonitorInfoA(m, &bad));
    EXPECT_FALSE(GetMonitorInfoA(HMONITOR(0x55), reinterpret_cast<MONITORINFO*>(&ex)));

    int seen = 0;
    // A lambda without captures converts to the callback pointer, so the counter travels through
    // the LPARAM. Returning TRUE keeps the enumeration going.
    auto count = [](HMONITOR, HDC, LPRECT, LPARAM p) -> BOOL {
        ++*reinterpret_cast<int*>(p);
        return TRUE;
    };
    EXPECT_TRUE(EnumDisplayMonitors(0, nullptr, count, LPARAM(&seen)));
    EXPECT_EQ(seen, GetSystemMetrics(SM_CMONITORS));
}

TEST_F(SystemSurface, NonClientMetricsTakeBothStructureSizes) {
    NONCLIENTMETRICSA ncm{};
    ncm.cbSize = sizeof ncm;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0));
    EXPECT_STREQ(ncm.lfMessageFont.lfFaceName, "Tahoma");
    // A negative height asks for a character height, a positive one for a cell height.
    EXPECT_LT(ncm.lfMessageFont.lfHeight, 0);
    EXPECT_EQ(ncm.iScrollWidth, GetSystemMetrics(SM_CXVSCROLL));
    NONCLIENTMETRICSA old{};
    // Callers built for the older structure pass a size one int shorter, and it has to be accepted
    // as well.
    old.cbSize = sizeof old - sizeof(int);  // without iPaddedBorderWidth
    EXPECT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, old.cbSize, &old, 0));
    NONCLIENTMETRICSW wide{};
    wide.cbSize = sizeof wide;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof wide, &wide, 0));
    EXPECT_EQ(std::u16string(wide.lfMenuFont.lfFaceName), u"Tahoma");
    NONCLIENTMETRICSA wrong{};
    // 100 is neither of the two sizes, so the call is refused.
    wrong.cbSize = 100;
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 100, &wrong, 0));
    LOGFONTA lf{};
    EXPECT_TRUE(SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof lf, &lf, 0));
    EXPECT_STREQ(lf.lfFaceName, "Tahoma");
}

TEST_F(SystemSurface, SystemColoursAndTheirBrushes) {
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), RGB(0, 0, 0));
    // An unknown index gives 0, which is also black, so the value alone cannot tell a bad index
    // from a black system colour.
    EXPECT_EQ(GetSysColor(99), 0u);
    HBRUSH b = GetSysColorBrush(COLOR_BTNFACE);
    ASSERT_NE(b, 0u);
    // The same handle comes back each time: the brush belongs to the system, and callers must not
    // delete it.
    EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), b);
    LOGBRUSH lb{};
    // On success GetObjectW returns the number of bytes it wrote.
    ASSERT_EQ(GetObjectW(b, sizeof lb, &lb), int(sizeof lb));
    EXPECT_EQ(lb.lbColor, RGB(240, 240, 240));
    EXPECT_TRUE(MessageBeep(MB_OK));
    EXPECT_TRUE(Beep(440, 10));
}

TEST_F(SystemSurface, MessageBoxesAnswerWithoutBlockingOffScreen) {
    // With the variable unset, the default button answers: MB_DEFBUTTON2 on a Yes/No box gives
    // IDNO. A set variable may hold a name with or without "ID", in lower case too, or a number,
    // as "6" for IDYES. "default" names the default button, here the second of Retry/Cancel.
    struct Case {
        const char* env;  // nullptr: unset
        UINT type;
        int answer;
    } cases[] = {
        {nullptr, MB_OK, IDOK},
        {nullptr, MB_YESNO | MB_DEFBUTTON2, IDNO},
        {nullptr, MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {"IDYES", MB_YESNO | MB_DEFBUTTON2, IDYES},
        {"no", MB_YESNOCANCEL, IDNO},
        {"6", MB_YESNO, IDYES},
        {"IDRETRY", MB_OKCANCEL, IDOK},  // not on this box: the default
        {"default", MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
    };
    for (const Case& c : cases) {
        // The last argument lets setenv replace the value left by the case before.
        if (c.env) setenv("ORVO_MESSAGEBOX_AUTOANSWER", c.env, 1);
        else unsetenv("ORVO_MESSAGEBOX_AUTOANSWER");
        EXPECT_EQ(MessageBoxA(0, "text", "OrvoView", c.type), c.answer) << (c.env ? c.env : "unset") << " " << c.type;
    }
    // The environment belongs to the whole process, so a value left here would answer message
    // boxes in later tests.
    unsetenv("ORVO_MESSAGEBOX_AUTOANSWER");
    HWND gone = Top();
    // The handle is kept after its window is gone: a box with a dead owner returns 0, which is no
    // button's id.
    DestroyWindow(gone);
    EXPECT_EQ(MessageBoxW(gone, u"text", nullptr, MB_OK), 0);
}

}  // namespace
