/*
 * Keeps the check state in value_ and treats the Qt check box as a display of it. A user's click
 * and a value set from code both go through Value, which stores, shows and then raises Click.
 */
#include "platform/forms/CheckBox.h"

#include <QCheckBox>

#include "platform/forms/core/Strings.h"

namespace orvo::forms {

// The next value is worked out from value_ and not from the state Qt has just toggled to; Show
// then brings the widget into line.
QWidget* CheckBox::CreateWidget(QWidget* parent) {
    auto* b = new QCheckBox(parent);
    b->setTristate(false);
    // The user's click cycles unchecked/checked (grayed goes to unchecked).
    QObject::connect(b, &QCheckBox::clicked, b, [this] { Value(value_ == vbChecked ? vbUnchecked : vbChecked); });
    return b;
}

// Signals are blocked so that showing a state cannot be taken for a user's action.
void CheckBox::Show() {
    auto* b = static_cast<QCheckBox*>(Widget());
    if (!b) return;
    const QSignalBlocker block(b);
    b->setCheckState(value_ == vbChecked ? Qt::Checked : value_ == vbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
}

void CheckBox::Value(int value) {
    if (value < vbUnchecked || value > vbGrayed) Raise(errInvalidPropertyValue, Name());
    // Setting the value it already has refreshes the widget but raises no Click.
    if (value == value_) {
        Show();
        return;
    }
    // Stored and shown before Click, so a handler reads the new value.
    value_ = value;
    Show();
    Click();
}

void CheckBox::Caption(const String& caption) {
    caption_ = caption;
    if (auto* b = static_cast<QCheckBox*>(Widget())) b->setText(QString::fromStdU16String(caption));
}

void CheckBox::Alignment(int alignment) {
    alignment_ = alignment;
    if (QWidget* w = Widget()) w->setLayoutDirection(alignment == 1 ? Qt::RightToLeft : Qt::LeftToRight);
}

void CheckBox::SetProperty(const String& name, const forms::Value& v) {
    String n = UCase(name);
    if (n == u"CAPTION") Caption(v.AsString());
    else if (n == u"VALUE") Value(int(v.AsLong()));
    else if (n == u"ALIGNMENT") Alignment(int(v.AsLong()));
    else Control::SetProperty(name, v);
}

forms::Value CheckBox::GetProperty(const String& name) const {
    String n = UCase(name);
    if (n == u"CAPTION") return caption_;
    if (n == u"VALUE") return value_;
    if (n == u"ALIGNMENT") return alignment_;
    return Control::GetProperty(name);
}

}  // namespace orvo::forms
