#include "platform/forms/Timer.h"

#include <QTimer>

#include <algorithm>
#include <vector>

#include "platform/forms/core/Clock.h"
#include "platform/forms/core/Strings.h"

namespace orvo::forms {

namespace {

// Every Timer, in creation order (ties on the manual clock tick in this order).
std::vector<Timer*>& timers() {
    static std::vector<Timer*> all;
    return all;
}

}  // namespace

Timer::Timer() { timers().push_back(this); }

Timer::~Timer() {
    auto& all = timers();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    delete timer_;
}

QWidget* Timer::CreateWidget(QWidget*) {
    timer_ = new QTimer();
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_, &QTimer::timeout, [this] { Tick(); });
    Restart();
    return nullptr;  // invisible at run time
}

void Timer::Retire() {
    Control::Retire();
    Restart();
}

void Timer::Restart() {
    if (!timer_) return;
    // A new Interval or Enabled starts the count again, as the runtime does.
    timer_->stop();
    due_ = -1;
    if (!Control::Enabled() || interval_ <= 0 || Retired()) return;
    if (ManualClockOn()) due_ = ManualClockMilliseconds() + double(interval_);
    else timer_->start(int(interval_));
}

void UseTestTime(double start) {
    UseManualClock(start);
    for (Timer* t : timers()) t->Restart();
}

void UseRealTime() {
    UseSystemClock();
    for (Timer* t : timers()) t->Restart();
}

void AdvanceTime(long milliseconds) {
    if (!ManualClockOn() || milliseconds <= 0) return;
    const double target = ManualClockMilliseconds() + double(milliseconds);
    for (;;) {
        // The next Tick due by the target; a handler may stop, restart or unload timers.
        Timer* next = nullptr;
        for (Timer* t : timers())
            if (t->due_ >= 0 && t->due_ <= target && (!next || t->due_ < next->due_)) next = t;
        if (!next) break;
        AdvanceClock(next->due_ - ManualClockMilliseconds());
        next->due_ += double(next->interval_);
        next->Tick();
    }
    AdvanceClock(target - ManualClockMilliseconds());
}

void Timer::Interval(long milliseconds) {
    if (milliseconds < 0 || milliseconds > 65535) Raise(errInvalidPropertyValue, Name());
    interval_ = milliseconds;
    Restart();
}

void Timer::Enabled(bool enabled) {
    Control::Enabled(enabled);
    Restart();
}

void Timer::SetProperty(const String& name, const forms::Value& v) {
    if (UCase(name) == u"INTERVAL") Interval(v.AsLong());
    else Control::SetProperty(name, v);
}

forms::Value Timer::GetProperty(const String& name) const {
    if (UCase(name) == u"INTERVAL") return interval_;
    return Control::GetProperty(name);
}

}  // namespace orvo::forms
