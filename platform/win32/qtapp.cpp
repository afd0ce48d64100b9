#include "platform/win32/qtapp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>
#include <mutex>

namespace orvo {

bool EnsureGuiApplication() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (QCoreApplication::instance()) return;
        if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Qt keeps references to argc/argv for the application's lifetime.
        static int argc = 1;
        static char name[] = "orvo";
        static char* argv[] = {name, nullptr};
        // Never destroyed: widgets and fonts may be in use until process exit.
        new QApplication(argc, argv);
    });
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

void UseQtEventLoop() { setenv("QT_NO_GLIB", "1", 0); }

}  // namespace orvo
