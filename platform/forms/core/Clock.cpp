/*
 * Keeps one process-wide manual clock as a start date plus elapsed milliseconds. Switching it on
 * or off replaces the whole state, so elapsed time restarts at zero, and AdvanceClock is what
 * moves it on.
 */
#include "platform/forms/core/Clock.h"

#include <cmath>

namespace orvo::forms {

namespace {

struct ManualClock {
    bool on = false;
    Date start = 0;
    double elapsed = 0;  // milliseconds
};

ManualClock& manual() {
    static ManualClock c;
    return c;
}

}  // namespace

void UseManualClock(Date start) { manual() = ManualClock{true, start, 0}; }

void UseSystemClock() { manual() = ManualClock{}; }

bool ManualClockOn() { return manual().on; }

void AdvanceClock(double milliseconds) {
    if (manual().on && milliseconds > 0) manual().elapsed += milliseconds;
}

double ManualClockMilliseconds() { return manual().on ? manual().elapsed : 0; }

// Dates count in days, so whole seconds are divided by 86400: 1999 elapsed milliseconds add one
// second.
Date ManualNow() { return manual().start + std::floor(manual().elapsed / 1000) / 86400; }

}  // namespace orvo::forms
