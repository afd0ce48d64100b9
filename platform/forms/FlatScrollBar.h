// The common controls' flat scroll bar. Change is raised when the value
// changes (from code, arrows, track clicks, or the end of a thumb drag);
// setting the value it already has raises nothing. Scroll is raised while the
// thumb is dragged. Min may be above Max (the bar then runs the other way).
#pragma once

#include "platform/forms/Control.h"

namespace orvo::forms {

enum FlatScrollBarOrientation { cc2OrientationVertical = 0, cc2OrientationHorizontal = 1 };

class FlatScrollBar : public Control {
public:
    String TypeName() const override { return u"FlatScrollBar"; }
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
    int Orientation() const { return orientation_; }
    void Orientation(int o);

    Event<> Change;
    Event<> Scroll;

    void SetProperty(const String& name, const orvo::forms::Value& value) override;
    orvo::forms::Value GetProperty(const String& name) const override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    void Sync(QWidget* w = nullptr);
    void SetFromUser(long v);
    long Low() const { return min_ < max_ ? min_ : max_; }
    long High() const { return min_ < max_ ? max_ : min_; }
    long min_ = 0, max_ = 32767, value_ = 0, small_ = 1, large_ = 1;
    long valueAtPress_ = 0;
    int orientation_ = cc2OrientationVertical;
    bool syncing_ = false;
};

}  // namespace orvo::forms
