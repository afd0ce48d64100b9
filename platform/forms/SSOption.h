// The 3-D option button: the SSOptions of one container form one group;
// setting Value True (by a click or from code, at once) releases the others
// without events and raises Click on this one. Setting True again raises nothing.
#pragma once

#include "platform/forms/ThreeDButton.h"

namespace orvo::forms {

class SSOption : public ThreeDButton {
public:
    String TypeName() const override { return u"SSOption"; }
    bool Value() const { return value_; }
    void Value(bool on);
    bool Pressed() const override { return false; }
    void UserClicked() override;
    void SetProperty(const String& name, const orvo::forms::Value& value) override;
    orvo::forms::Value GetProperty(const String& name) const override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    bool value_ = false;
};

}  // namespace orvo::forms
