/*
 * Keeps value_ as the truth for one radio button and mirrors it onto the Qt widget. A user click
 * and a True set from code both go through Value(true), which clears the siblings in the same
 * Container before setting this one; Show then copies value_ to the widget. Click is raised last,
 * so its handler sees the group already settled.
 */
#include "platform/forms/OptionButton.h"

#include <QRadioButton>

#include "platform/forms/Form.h"
#include "platform/forms/core/Strings.h"

namespace orvo::forms {

QWidget* OptionButton::CreateWidget(QWidget* parent) {
    auto* b = new QRadioButton(parent);
    b->setAutoExclusive(false);  // groups are the runtime's, per container
    // A click on a button that is already on makes Qt toggle it off, as it is not auto-exclusive;
    // Value(true) runs Show, which checks it again.
    QObject::connect(b, &QRadioButton::clicked, b, [this] { Value(true); });
    return b;
}

void OptionButton::Show() {
    auto* b = static_cast<QRadioButton*>(Widget());
    if (!b) return;
    const QSignalBlocker block(b);
    b->setChecked(value_);
}

void OptionButton::Value(bool value) {
    if (!value) {
        value_ = false;
        Show();
        return;
    }
    if (form_)
        for (Control* c : form_->Controls()) {
            auto* other = dynamic_cast<OptionButton*>(c);
            if (other && other != this && &other->Container() == &Container() && other->value_) {
                other->value_ = false;
                other->Show();
            }
        }
    // Read before value_ is overwritten: setting True twice raises one Click.
    bool changed = !value_;
    value_ = true;
    Show();
    if (changed) Click();
}

void OptionButton::Caption(const String& caption) {
    caption_ = caption;
    if (auto* b = static_cast<QRadioButton*>(Widget())) b->setText(QString::fromStdU16String(caption));
}

void OptionButton::SetProperty(const String& name, const forms::Value& v) {
    String n = UCase(name);
    if (n == u"CAPTION") Caption(v.AsString());
    else if (n == u"VALUE") Value(v.AsBool());
    else Control::SetProperty(name, v);
}

forms::Value OptionButton::GetProperty(const String& name) const {
    String n = UCase(name);
    if (n == u"CAPTION") return caption_;
    if (n == u"VALUE") return value_;
    return Control::GetProperty(name);
}

}  // namespace orvo::forms
