// The 3-D push button: Click on a full left-button click (or Space), or
// when Value is set True from code (it springs back at once).
#pragma once

#include "platform/forms/ThreeDButton.h"

namespace orvo::forms {

class SSCommand : public ThreeDButton {
public:
    String TypeName() const override { return u"SSCommand"; }
    bool Value() const { return false; }
    void Value(bool press);
    bool Pressed() const override { return false; }
    void UserClicked() override;
    void SetProperty(const String& name, const orvo::forms::Value& value) override;
};

}  // namespace orvo::forms
