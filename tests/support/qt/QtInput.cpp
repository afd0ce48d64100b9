/*
 * Delivers made-up mouse and key events straight to the client widget behind a window handle, and
 * pumps Qt's event loop until a condition holds. sendEvent is synchronous, so the widget's
 * handlers have run when Mouse or Key returns; posted follow-up work still needs PumpUntil. Type
 * goes through Key for each character.
 */
#include "support/qt/QtInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "platform/win32/window_internal.h"

namespace orvo_test {

// A bound for a condition that should come soon, generous for a busy two-core machine: a test that
// passes never waits for it.
constexpr qint64 kPumpBoundMs = 60000;

bool PumpUntil(const std::function<bool()>& cond) {
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so one that already holds returns true without
    // running any events.
    while (!cond()) {
        if (t.elapsed() > kPumpBoundMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void Mouse(HWND h, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers mods) {
    QWidget* c = orvo::ClientWidgetOf(h);
    // A fatal assertion only returns from this function; the calling test goes on.
    ASSERT_NE(c, nullptr);
    QMouseEvent e(type, QPointF(local), QPointF(c->mapToGlobal(local)), button, buttons, mods);
    QCoreApplication::sendEvent(c, &e);
}

void Key(HWND h, QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString& text) {
    QWidget* c = orvo::ClientWidgetOf(h);
    ASSERT_NE(c, nullptr);
    QKeyEvent e(type, key, mods, text);
    QCoreApplication::sendEvent(c, &e);
}

void Type(HWND h, const QString& text) {
    for (QChar ch : text) {
        // Letters map by their upper case, so 'b' gives Qt::Key_A + 1, which is Key_B; other
        // characters use their own code, so '7' gives Key_7.
        int key = ch.isLetter() ? Qt::Key_A + (ch.toUpper().unicode() - 'A') : ch.unicode();
        if (ch == QLatin1Char('\n')) key = Qt::Key_Return;
        QString t = ch == QLatin1Char('\n') ? QStringLiteral("\r") : QString(ch);
        Key(h, QEvent::KeyPress, key, Qt::NoModifier, t);
        Key(h, QEvent::KeyRelease, key, Qt::NoModifier, t);
    }
}

}  // namespace orvo_test
