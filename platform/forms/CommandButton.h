// CommandButton: a push button. Click on press (mouse, space, Enter when it is
// the Default button, Escape when it is the Cancel button, or Value = True).
#pragma once

#include "platform/forms/Control.h"

namespace orvo::forms {

class CommandButton : public Control {
public:
    ~CommandButton() override;
    String TypeName() const override { return u"CommandButton"; }
    const String& Caption() const { return caption_; }
    void Caption(const String& caption);
    bool Default() const { return default_; }
    void Default(bool isDefault);
    bool Cancel() const { return cancel_; }
    void Cancel(bool isCancel);
    // Setting True presses the button from code: Click runs before this returns.
    bool Value() const { return false; }
    void Value(bool press);

    void SetProperty(const String& name, const forms::Value& value) override;
    forms::Value GetProperty(const String& name) const override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool ClickOnMouseUp() const override { return false; }

private:
    String caption_;
    bool default_ = false;
    bool cancel_ = false;
};

}  // namespace orvo::forms
