#include "platform/win32/activation.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace orvo {

namespace {

// Long enough for a window manager on a busy machine, short enough that a
// manager which refuses the request costs no more than a moment.
constexpr int kHandBackMilliseconds = 1500;

bool Offscreen() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

}  // namespace

void HandActivationBack(QWidget* back, QWidget* leaving) {
    if (!back || !back->isVisible()) return;
    back = back->window();
    if (!back->isEnabled()) return;  // another modal window keeps it
    back->activateWindow();
    QPointer<QWidget> going = leaving ? leaving->window() : nullptr;
    if (!going || going == back || Offscreen() || QApplication::activeWindow() != going) return;
    QEventLoop wait;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &wait, &QEventLoop::quit);
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &wait, [&] {
        if (!going || QApplication::activeWindow() != going) wait.quit();
    });
    bound.start(kHandBackMilliseconds);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
}

void BringToFront(QWidget* window) {
    if (!window || !window->isVisible()) return;
    window = window->window();
    // (the offscreen platform has no stacking and says so on every raise)
    if (!Offscreen()) window->raise();
    window->activateWindow();
}

}  // namespace orvo
