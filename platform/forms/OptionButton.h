// OptionButton: one of a group (the option buttons of one container). Value
// True, by the user or from code, releases the group's other buttons (in
// creation order, without events) and then raises this one's Click at once.
#pragma once

#include "platform/forms/Control.h"

namespace orvo::forms {

class OptionButton : public Control {
public:
    String TypeName() const override { return u"OptionButton"; }
    const String& Caption() const { return caption_; }
    void Caption(const String& caption);
    bool Value() const { return value_; }
    void Value(bool value);

    void SetProperty(const String& name, const forms::Value& value) override;
    forms::Value GetProperty(const String& name) const override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool ClickOnMouseUp() const override { return false; }

private:
    void Show();
    String caption_;
    bool value_ = false;
};

}  // namespace orvo::forms
