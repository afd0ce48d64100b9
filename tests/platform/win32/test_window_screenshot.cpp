// What a window paints reaches the screen: the test runs itself again under
// Xvfb on the xcb platform and ImageMagick's `import` takes the screenshot.
#include "window_util.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>

using namespace wintest;

namespace {

// The single test plays two parts, chosen by ORVO_XVFB_CHILD. Without the variable it starts this
// executable again under xvfb-run and judges it by exit code and output; with it, it paints a
// window in two colours and looks for them in a picture of the whole screen.
class WindowScreenshot : public WindowTest {};

constexpr COLORREF kLeft = RGB(200, 30, 40);
constexpr COLORREF kRight = RGB(20, 160, 60);

TEST_F(WindowScreenshot, XvfbShowsWhatTheWindowPainted) {
    // The variable set below keeps the child from starting a child of its own.
    if (!std::getenv("ORVO_XVFB_CHILD")) {
        QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        if (xvfb.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty())
            GTEST_SKIP() << "xvfb-run or ImageMagick's import is not installed";
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVO_XVFB_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        child.setProcessEnvironment(env);
        // "-a" lets xvfb-run find a free display number, and "-s" hands the screen size and depth
        // to the server. The filter limits the child to this one test.
        child.start(xvfb, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 640x480x24"),
                           QCoreApplication::applicationFilePath(),
                           QStringLiteral("--gtest_filter=WindowScreenshot.XvfbShowsWhatTheWindowPainted")});
        ASSERT_TRUE(child.waitForFinished(120000));
        QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString() << child.readAllStandardError().toStdString();
        // A skipped test also exits with 0, so the summary line is needed to show that the child's
        // test really ran.
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
        return;
    }
    // The child, on a real X server.
    HWND w = Top(QRect(50, 60, 120, 80));
    ASSERT_NE(w, 0u);
    React() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (h != w || m != WM_PAINT) return false;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        HBRUSH left = CreateSolidBrush(kLeft), right = CreateSolidBrush(kRight);
        // Right and bottom edges are exclusive: the halves meet at x = 60 without overlap and fill
        // the 120 by 80 window.
        RECT a{0, 0, 60, 80}, b{60, 0, 120, 80};
        FillRect(dc, &a, left);
        FillRect(dc, &b, right);
        DeleteObject(left);
        DeleteObject(right);
        EndPaint(h, &ps);
        *r = 0;
        return true;
    };
    // The window existed before the handler was set, so a new paint is requested for the handler
    // to answer.
    InvalidateRect(w, nullptr, TRUE);
    ASSERT_TRUE(PumpUntil([&] { return orvo::WidgetFromWindow(w)->isVisible(); }));
    // A visible widget does not mean its pixels have reached the X server, so events run for
    // another 500 ms before the screenshot.
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("shot.png"));
    int rc = QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
    ASSERT_EQ(rc, 0);
    QImage shot(file);
    ASSERT_FALSE(shot.isNull());
    auto at = [&](int x, int y) { return QColor(shot.pixel(x, y)); };
    // The root window is captured, so picture and screen coordinates agree: window origin (50,60)
    // plus (10,40) gives (60,100), in the left half.
    EXPECT_EQ(at(50 + 10, 60 + 40), QColor(200, 30, 40));
    EXPECT_EQ(at(50 + 110, 60 + 40), QColor(20, 160, 60));
    // x = 180 is 10 pixels past the right edge at 50 + 120 = 170.
    EXPECT_NE(at(50 + 130, 60 + 40), QColor(20, 160, 60));  // outside the window
}

}  // namespace
