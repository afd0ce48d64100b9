// The 3-D push button: Click on a full left-button click (or Space), or
// when Value is set True from code (it springs back at once). As the form's
// Default button Enter presses it, as its Cancel button Escape does.
#pragma once

#include "platform/forms/ThreeDButton.h"

namespace orvo::forms {

class SSCommand : public ThreeDButton {
public:
    ~SSCommand() override;
    String TypeName() const override { return u"SSCommand"; }
    bool Value() const { return false; }
    void Value(bool press);
    bool Pressed() const override { return false; }
    void UserClicked() override;
    bool Default() const { return default_; }
    void Default(bool isDefault);
    bool Cancel() const { return cancel_; }
    void Cancel(bool isCancel);
    void SetProperty(const String& name, const orvo::forms::Value& value) override;
    orvo::forms::Value GetProperty(const String& name) const override;

private:
    bool default_ = false;
    bool cancel_ = false;
};

}  // namespace orvo::forms
