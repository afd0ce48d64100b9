// Answers what a handler opens modally while it runs: a timer closes the
// popup menu or window it shows, so the handler returns to the test. And
// raises an imaging control's event as the control raises it.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/forms/OleControl.h"

namespace viewer_test {

// Runs `open` while a timer tries `close` until it closes something; whether it did.
inline bool ClosedWhileOpen(const std::function<bool()>& close, const std::function<void()>& open) {
    bool closed = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (!closed && close()) closed = true;
    });
    answer.start(20);
    open();
    return closed;
}

// Whether `open` showed a popup menu (closed again).
inline bool PopupShown(const std::function<void()>& open) {
    return ClosedWhileOpen(
        [] {
            QWidget* menu = QApplication::activePopupWidget();
            if (menu) menu->close();
            return menu != nullptr;
        },
        open);
}

// The control's event with its declared arguments, passed reversed as a control passes them.
inline void RaiseEvent(orvo::forms::OleControl& c, DISPID id, std::initializer_list<double> declared) {
    std::vector<VARIANTARG> args(declared.size());
    size_t k = declared.size();
    for (double d : declared) {
        --k;
        args[k].vt = VT_R8;
        args[k].dblVal = d;
    }
    DISPPARAMS p{args.data(), nullptr, UINT(args.size()), 0};
    c.ObjectEvent(id, p);
}

}  // namespace viewer_test
