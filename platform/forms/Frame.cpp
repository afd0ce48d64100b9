/*
 * Backs a captioned container with a QGroupBox. The typed setters store the value first and touch
 * the widget only if it exists, so they can be called before CreateWidget has run. Property names
 * are upper-cased before matching, and unmatched ones go on to Control.
 */
#include "platform/forms/Frame.h"

#include <QGroupBox>

#include "platform/forms/core/Strings.h"

namespace orvo::forms {

QWidget* Frame::CreateWidget(QWidget* parent) {
    auto* box = new QGroupBox(parent);
    box->setAutoFillBackground(true);
    TabStop(false);
    return box;
}

void Frame::Caption(const String& caption) {
    caption_ = caption;
    if (auto* b = static_cast<QGroupBox*>(Widget())) b->setTitle(QString::fromStdU16String(caption));
}

void Frame::BorderStyle(int style) {
    borderStyle_ = style;
    if (auto* b = static_cast<QGroupBox*>(Widget())) b->setFlat(style == 0);
    // A flat group box can still draw a line along its top in some styles, so style 0 also clears
    // border, margin and padding.
    if (style == 0 && Widget())
        Widget()->setStyleSheet(QStringLiteral("QGroupBox { border: 0; margin: 0; padding: 0; }"));
}

void Frame::SetProperty(const String& name, const forms::Value& v) {
    String n = UCase(name);
    if (n == u"CAPTION") Caption(v.AsString());
    else if (n == u"BORDERSTYLE") BorderStyle(int(v.AsLong()));
    else Control::SetProperty(name, v);
}

forms::Value Frame::GetProperty(const String& name) const {
    String n = UCase(name);
    if (n == u"CAPTION") return caption_;
    if (n == u"BORDERSTYLE") return borderStyle_;
    return Control::GetProperty(name);
}

}  // namespace orvo::forms
