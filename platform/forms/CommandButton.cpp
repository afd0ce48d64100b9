/*
 * Raises Click for a push button, whether Qt reports the press or code sets Value to True. The
 * Default and Cancel roles are kept here as flags and also registered with the form, so the two
 * are changed together and given up in the destructor.
 */
#include "platform/forms/CommandButton.h"

#include <QPushButton>

#include "platform/forms/Form.h"
#include "platform/forms/core/Strings.h"

namespace orvo::forms {

CommandButton::~CommandButton() {
    // A retired button's form may have loaded again (or gone): not its default any more.
    if (form_ && default_ && !Retired()) form_->DefaultButton(nullptr);
    if (form_ && cancel_ && !Retired()) form_->CancelButton(nullptr);
}

QWidget* CommandButton::CreateWidget(QWidget* parent) {
    auto* b = new QPushButton(parent);
    // Qt would otherwise make a dialog's button the default whenever it takes the focus; here the
    // Default property decides.
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, b, [this] { Click(); });
    return b;
}

void CommandButton::Caption(const String& caption) {
    caption_ = caption;
    if (auto* b = static_cast<QPushButton*>(Widget())) b->setText(QString::fromStdU16String(caption));
}

// The flag, the widget's look and the form's record change together; False hands the form a null
// button.
void CommandButton::Default(bool isDefault) {
    default_ = isDefault;
    if (auto* b = static_cast<QPushButton*>(Widget())) b->setDefault(isDefault);
    if (form_) form_->DefaultButton(isDefault ? this : nullptr);
}

void CommandButton::Cancel(bool isCancel) {
    cancel_ = isCancel;
    // The Qt button has no such role to set, so the form alone is told.
    if (form_) form_->CancelButton(isCancel ? this : nullptr);
}

void CommandButton::Value(bool press) {
    // False does nothing, as a button has no pressed state to undo.
    if (press) Click();
}

void CommandButton::SetProperty(const String& name, const forms::Value& v) {
    String n = UCase(name);
    if (n == u"CAPTION") Caption(v.AsString());
    else if (n == u"DEFAULT") Default(v.AsBool());
    else if (n == u"CANCEL") Cancel(v.AsBool());
    else if (n == u"VALUE") Value(v.AsBool());
    else Control::SetProperty(name, v);
}

forms::Value CommandButton::GetProperty(const String& name) const {
    String n = UCase(name);
    if (n == u"CAPTION") return caption_;
    if (n == u"DEFAULT") return default_;
    if (n == u"CANCEL") return cancel_;
    if (n == u"VALUE") return false;
    return Control::GetProperty(name);
}

}  // namespace orvo::forms
