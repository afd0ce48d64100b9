#include "platform/forms/SSCommand.h"

#include "platform/forms/CommonControlsInternal.h"

namespace orvo::forms {

void SSCommand::Value(bool press) {
    if (press) Click();
}

void SSCommand::UserClicked() {
    if (Enabled()) Click();
}

void SSCommand::SetProperty(const String& name, const orvo::forms::Value& v) {
    if (SameName(name, u"Value")) Value(v.AsBool());
    else ThreeDButton::SetProperty(name, v);
}

}  // namespace orvo::forms
