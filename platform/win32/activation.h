// Handing the activation back as a modal window goes: to the window the user
// was in when it opened, whoever owns the modal window.
#pragma once

class QWidget;

namespace orvo {

// Asks the window system to activate `back`, then waits (bounded, without
// user input) until `leaving` is no longer the active window. To be called
// before `leaving` hides: a window manager hands the focus on as it unmaps the
// focused window, to the next window of its own order, which passes over
// windows kept out of the task bar (the viewer), and a request made after the
// unmap can be overtaken by that.
void HandActivationBack(QWidget* back, QWidget* leaving);

// `window` in front and active again, once the modal window is gone.
void BringToFront(QWidget* window);

}  // namespace orvo
