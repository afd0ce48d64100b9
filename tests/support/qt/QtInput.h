// Synthetic Qt input sent to a window's client widget, and an event pump with
// a generous bound (a broken build must not hang; it is not a timing check).
#pragma once

#include <QEvent>
#include <QPoint>
#include <QString>

#include <functional>

#include "platform/win32/wintypes.h"

namespace orvo_test {

// Runs the Qt event loop until cond holds; false when it never does.
bool PumpUntil(const std::function<bool()>& cond);

void Mouse(HWND h, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers mods = Qt::NoModifier);
void Key(HWND h, QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString& text = QString());
// Key presses and releases for each character ('\n' is Return).
void Type(HWND h, const QString& text);

}  // namespace orvo_test
