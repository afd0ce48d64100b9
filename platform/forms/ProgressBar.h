// The common controls' progress bar: a row of blocks filling as Value goes
// from Min to Max (Single values, error 380 outside the range).
#pragma once

#include "platform/forms/Control.h"

namespace orvo::forms {

class ProgressBar : public Control {
public:
    ProgressBar();
    String TypeName() const override { return u"ProgressBar"; }
    float Min() const { return min_; }
    void Min(float v);
    float Max() const { return max_; }
    void Max(float v);
    float Value() const { return value_; }
    void Value(float v);

    void SetProperty(const String& name, const orvo::forms::Value& value) override;
    orvo::forms::Value GetProperty(const String& name) const override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    friend class ProgressBarWidget;
    float min_ = 0, max_ = 100, value_ = 0;
};

}  // namespace orvo::forms
