// HScrollBar and VScrollBar: Value between Min and Max (Min may exceed Max:
// the bar runs the other way). Change when the value changes (user or code,
// not for the same value); Scroll while the thumb is dragged.
#pragma once

#include "platform/forms/Control.h"

namespace orvo::forms {

class ScrollBar : public Control {
public:
    int Value() const { return value_; }
    void Value(int value);  // error 380 outside Min..Max
    int Min() const { return min_; }
    void Min(int v);
    int Max() const { return max_; }
    void Max(int v);
    int SmallChange() const { return small_; }
    void SmallChange(int v);
    int LargeChange() const { return large_; }
    void LargeChange(int v);

    Event<> Change;
    Event<> Scroll;

    void SetProperty(const String& name, const forms::Value& value) override;
    forms::Value GetProperty(const String& name) const override;

protected:
    explicit ScrollBar(bool vertical) : vertical_(vertical) {}
    QWidget* CreateWidget(QWidget* parent) override;
    bool ClickOnMouseUp() const override { return false; }

private:
    void Show();
    bool vertical_;
    int value_ = 0, min_ = 0, max_ = 32767, small_ = 1, large_ = 1;
};

class HScrollBar : public ScrollBar {
public:
    HScrollBar() : ScrollBar(false) {}
    String TypeName() const override { return u"HScrollBar"; }
};

class VScrollBar : public ScrollBar {
public:
    VScrollBar() : ScrollBar(true) {}
    String TypeName() const override { return u"VScrollBar"; }
};

}  // namespace orvo::forms
