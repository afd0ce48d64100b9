// What the slider and the flat scroll bar share: Min, Max, Value,
// SmallChange and LargeChange on a Qt slider widget, with Change and Scroll.
// Setting the value it already has raises nothing; a thumb drag raises Scroll
// at each step and Change when it is let go with a new value. The controls
// differ only in their Rules.
#pragma once

#include "platform/forms/Control.h"

class QAbstractSlider;

namespace orvo::forms {

class RangeControl : public Control {
public:
    long Min() const { return min_; }
    void Min(long v);
    long Max() const { return max_; }
    void Max(long v);
    long Value() const { return value_; }
    void Value(long v);  // error 380 outside the range
    long SmallChange() const { return small_; }
    void SmallChange(long v);
    long LargeChange() const { return large_; }
    void LargeChange(long v);

    Event<> Change;
    Event<> Scroll;

    void SetProperty(const String& name, const orvo::forms::Value& value) override;
    orvo::forms::Value GetProperty(const String& name) const override;

protected:
    struct Rules {
        long max = 10, large = 1;  // defaults (Min, Value and SmallChange start at 0, 0, 1)
        long leastStep = 0;        // SmallChange and LargeChange below it raise 380
        // True: Min may be above Max (the bar runs the other way). False: setting
        // one bound past the other moves the other along.
        bool minMayPassMax = false;
        // True: every new value raises Scroll (from code after Change, from keys
        // and track clicks before it). False: only drag steps raise Scroll.
        bool scrollOnEveryChange = false;
    };
    explicit RangeControl(Rules rules);
    // Wires a new widget's moves to the control and brings it up to date; for CreateWidget.
    void Connect(QAbstractSlider* widget);
    // Brings the widget (the control's own when null) up to date.
    void Sync(QWidget* widget = nullptr);
    // The control's own look on its widget (orientation, ticks), before the range.
    virtual void SyncLook(QAbstractSlider& /*widget*/) {}

private:
    long Low() const { return min_ < max_ ? min_ : max_; }
    long High() const { return min_ < max_ ? max_ : min_; }
    void UserMoved(long v);
    Rules rules_;
    long min_ = 0, max_, value_ = 0, small_ = 1, large_;
    long valueAtPress_ = 0;
    bool syncing_ = false;
};

}  // namespace orvo::forms
