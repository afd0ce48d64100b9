#include "platform/forms/Label.h"

#include <QLabel>

#include "platform/forms/Container.h"
#include "platform/forms/FormsInternal.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/Strings.h"

namespace orvo::forms {

QWidget* Label::CreateWidget(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    TabStop(false);
    return label;
}

void Label::Caption(const String& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    if (auto* l = static_cast<QLabel*>(Widget())) {
        // "&&" shows one ampersand; a single "&" marks an access key and is not shown.
        String shown = Replace(caption, u"&&", String(1, u'\x01'));
        shown = Replace(shown, u"&", u"");
        shown = Replace(shown, String(1, u'\x01'), u"&");
        l->setText(QString::fromStdU16String(shown));
    }
    Fit();
    Change();
}

void Label::Alignment(int alignment) {
    alignment_ = alignment;
    if (auto* l = static_cast<QLabel*>(Widget()))
        l->setAlignment(Qt::AlignTop | (alignment == vbRightJustify ? Qt::AlignRight
                                        : alignment == vbCenter     ? Qt::AlignHCenter
                                                                    : Qt::AlignLeft));
}

void Label::AutoSize(bool autoSize) {
    autoSize_ = autoSize;
    Fit();
}

void Label::WordWrap(bool wrap) {
    wordWrap_ = wrap;
    if (auto* l = static_cast<QLabel*>(Widget())) l->setWordWrap(wrap);
    Fit();
}

void Label::BackStyle(int style) {
    backStyle_ = style;
    ApplyLook();
}

void Label::BorderStyle(int style) {
    borderStyle_ = style;
    if (auto* l = static_cast<QLabel*>(Widget()))
        l->setFrameStyle(style ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
}

void Label::ApplyLook() {
    Control::ApplyLook();
    if (QWidget* w = Widget()) w->setAutoFillBackground(backStyle_ != 0);
    Fit();
}

// AutoSize: the caption's size; with WordWrap the width stays and the height grows.
void Label::Fit() {
    auto* l = static_cast<QLabel*>(Widget());
    if (!l || !autoSize_) return;
    QSize hint = wordWrap_ ? QSize(l->width(), l->heightForWidth(l->width())) : l->sizeHint();
    SetTwips(LeftTwips(), TopTwips(), PixelsToTwipsX(hint.width()), PixelsToTwipsY(hint.height()));
}

void Label::SetProperty(const String& name, const Value& v) {
    String n = UCase(name);
    if (n == u"CAPTION") Caption(v.AsString());
    else if (n == u"ALIGNMENT") Alignment(int(v.AsLong()));
    else if (n == u"AUTOSIZE") AutoSize(v.AsBool());
    else if (n == u"WORDWRAP") WordWrap(v.AsBool());
    else if (n == u"BACKSTYLE") BackStyle(int(v.AsLong()));
    else if (n == u"BORDERSTYLE") BorderStyle(int(v.AsLong()));
    else Control::SetProperty(name, v);
}

Value Label::GetProperty(const String& name) const {
    String n = UCase(name);
    if (n == u"CAPTION") return caption_;
    if (n == u"ALIGNMENT") return alignment_;
    if (n == u"AUTOSIZE") return autoSize_;
    if (n == u"WORDWRAP") return wordWrap_;
    if (n == u"BACKSTYLE") return backStyle_;
    if (n == u"BORDERSTYLE") return borderStyle_;
    return Control::GetProperty(name);
}

}  // namespace orvo::forms
