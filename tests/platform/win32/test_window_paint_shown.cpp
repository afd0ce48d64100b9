// A child larger than its parent: a paint covers only what the parent shows of
// it; the rest is painted once it comes into view, or read.
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include "window_util.h"

using namespace wintest;

namespace {

class WindowPaintShown : public WindowTest {};

TEST_F(WindowPaintShown, AChildPaintsWhatItsParentShowsAndTheRestWhenShownOrRead) {
    HWND top = Top(QRect(0, 0, 120, 100));
    HWND w = Child(top, 1, QRect(10, 10, 200, 150));  // shown: (0,0)-(110,90) of it
    ASSERT_TRUE(PumpUntil([&] { return !GetUpdateRect(w, nullptr, FALSE); })) << "first shown";
    std::vector<RECT> painted;
    React() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (h != w || m != WM_PAINT) return false;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        painted.push_back(ps.rcPaint);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        RECT all{0, 0, 200, 150};
        FillRect(dc, &all, red);
        DeleteObject(red);
        EndPaint(h, &ps);
        *r = 0;
        return true;
    };
    const auto same = [](const RECT& a, const RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    QWidget* window = orvo::WidgetFromWindow(top);
    const auto screen = [&](int x, int y) {  // a point of the child, as the screen shows it
        QCoreApplication::processEvents();
        POINT p{x, y};
        MapWindowPoints(w, top, &p, 1);
        return QColor(QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage().pixel(p.x, p.y));
    };
    const QColor red(255, 0, 0);

    InvalidateRect(w, nullptr, FALSE);
    UpdateWindow(w);
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_TRUE(same(painted[0], RECT{0, 0, 110, 90}));
    EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
    EXPECT_EQ(screen(50, 50), red);

    // Moved left, its right part comes into view and is painted then, alone.
    SetWindowPos(w, 0, -90, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(PumpUntil([&] { return painted.size() == 2; }));
    EXPECT_TRUE(same(painted[1], RECT{110, 0, 200, 90}));
    EXPECT_EQ(screen(150, 50), red);
    EXPECT_EQ(screen(95, 50), red);

    // Still hidden, its bottom is painted for a reader.
    HDC dc = GetDC(w);
    EXPECT_EQ(GetPixel(dc, 150, 120), RGB(255, 0, 0));
    ReleaseDC(w, dc);
    EXPECT_EQ(painted.size(), 3u);
}

}  // namespace
