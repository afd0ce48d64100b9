// Process-wide Qt application for the platform layer. Fonts, pixmaps and
// widgets need a QGuiApplication; a host program makes its own, a library
// loaded into a plain process or a test gets one made here on first use.
#pragma once

namespace orvo {

// Creates a QApplication when no QCoreApplication exists yet (QT_QPA_PLATFORM
// defaults to "offscreen" when neither it nor a display is set). Safe to call
// often; the GUI thread is the first caller's. Returns false when the existing
// instance is a bare QCoreApplication (no fonts or widgets possible).
bool EnsureGuiApplication();

// For a host program, before it makes its QApplication: Qt's own event loop in
// place of GLib's. GLib's writes to its wake-up descriptor at every event
// posted (a window shown posts hundreds), Qt's once until the loop next runs,
// and a system call costs microseconds, tens of them in a virtual machine.
// An environment that sets QT_NO_GLIB itself is left as it is.
void UseQtEventLoop();

// True when message boxes answer at once, shown to nobody: ORVO_MESSAGEBOX_AUTOANSWER
// is set, the platform is offscreen, or no widgets can be made.
bool MessageBoxesAnswerThemselves();

}  // namespace orvo
