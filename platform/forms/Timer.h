// Timer: raises Tick (the Timer event) every Interval milliseconds while Enabled and Interval
// > 0, on the GUI thread, also while a modal form or a DoEvents loop runs.
#pragma once

#include <memory>

#include "platform/forms/Control.h"

class QTimer;

namespace orvo::forms {

class Timer : public Control {
public:
    Timer();
    ~Timer() override;
    String TypeName() const override { return u"Timer"; }
    long Interval() const { return interval_; }
    void Interval(long milliseconds);
    void Enabled(bool enabled) override;
    using Control::Enabled;
    void Retire() override;

    // The runtime's Timer event (C++ cannot give a member its class's name).
    Event<> Tick;

    void SetProperty(const String& name, const forms::Value& value) override;
    forms::Value GetProperty(const String& name) const override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    friend void AdvanceTime(long milliseconds);
    friend void UseTestTime(double start);
    friend void UseRealTime();
    void Restart();
    long interval_ = 0;
    QTimer* timer_ = nullptr;
    double due_ = -1;  // on the manual clock (milliseconds); -1: not counting
};

// Test time, off by default: UseTestTime switches on the manual clock
// (core/Clock.h) at start (a Date) and takes every Timer off real time;
// AdvanceTime moves the clock and raises each Tick that falls due on the way,
// in time order, as that much time passing would. UseRealTime ends it.
void UseTestTime(double start);
void UseRealTime();
void AdvanceTime(long milliseconds);

}  // namespace orvo::forms
