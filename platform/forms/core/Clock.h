// The runtime's clock. Off by default it reads the system's time; tests switch
// on a manual clock that stands still until it is advanced, so Now, Today and
// the Timer controls (platform/forms/Timer.h: UseTestTime) run without real time.
#pragma once

#include "platform/forms/core/DateTime.h"

namespace orvo::forms {

// On, standing at start. Process-wide; the GUI thread's.
void UseManualClock(Date start);
// Off: the system's time again.
void UseSystemClock();
bool ManualClockOn();
// Moves the manual clock forward (no effect when it is off or for a negative step).
void AdvanceClock(double milliseconds);
// Milliseconds the manual clock has moved since it was switched on (0 when off).
double ManualClockMilliseconds();
// The manual clock's date and time, in whole seconds as Now gives them.
Date ManualNow();

}  // namespace orvo::forms
