/*
 * Forwards the default and cancel roles to the owning form and turns a press, by the user or
 * through Value, into Click. Each role is kept both as a flag here and as a button pointer in the
 * form, so the setters and the destructor update the two together.
 */
#include "platform/forms/SSCommand.h"

#include "platform/forms/CommonControlsInternal.h"
#include "platform/forms/Form.h"

namespace orvo::forms {

SSCommand::~SSCommand() {
    if (form_ && !Retired()) {
        if (default_) form_->DefaultButton(nullptr);
        if (cancel_) form_->CancelButton(nullptr);
    }
}

// Setting False on a button that is not the default leaves the form alone, so it can't clear
// another button's role.
void SSCommand::Default(bool isDefault) {
    if (form_ && (isDefault || default_)) form_->DefaultButton(isDefault ? this : nullptr);
    default_ = isDefault;
}

void SSCommand::Cancel(bool isCancel) {
    if (form_ && (isCancel || cancel_)) form_->CancelButton(isCancel ? this : nullptr);
    cancel_ = isCancel;
}

void SSCommand::Value(bool press) {
    if (press) Click();
}

void SSCommand::UserClicked() {
    // Value(true) calls Click without this test.
    if (Enabled()) Click();
}

void SSCommand::SetProperty(const String& name, const orvo::forms::Value& v) {
    if (SameName(name, u"Value")) Value(v.AsBool());
    else if (SameName(name, u"Default")) Default(v.AsBool());
    else if (SameName(name, u"Cancel")) Cancel(v.AsBool());
    else ThreeDButton::SetProperty(name, v);
}

orvo::forms::Value SSCommand::GetProperty(const String& name) const {
    if (SameName(name, u"Default")) return default_;
    if (SameName(name, u"Cancel")) return cancel_;
    return ThreeDButton::GetProperty(name);
}

}  // namespace orvo::forms
