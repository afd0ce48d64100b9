#include "platform/forms/Timer.h"

#include <QTimer>

#include "platform/forms/core/Strings.h"

namespace orvo::forms {

Timer::Timer() = default;

Timer::~Timer() { delete timer_; }

QWidget* Timer::CreateWidget(QWidget*) {
    timer_ = new QTimer();
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_, &QTimer::timeout, [this] { Tick(); });
    Restart();
    return nullptr;  // invisible at run time
}

void Timer::Restart() {
    if (!timer_) return;
    // A new Interval or Enabled starts the count again, as the runtime does.
    timer_->stop();
    if (Control::Enabled() && interval_ > 0) timer_->start(int(interval_));
}

void Timer::Interval(long milliseconds) {
    if (milliseconds < 0 || milliseconds > 65535) Raise(380, Name());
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
