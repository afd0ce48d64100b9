#include "platform/forms/Label.h"

#include <memory>

#include <QLabel>
#include <QPainter>
#include <QTextLayout>

#include "platform/forms/Container.h"
#include "platform/forms/FormsInternal.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/gdi_internal.h"

namespace orvo::forms {

namespace {

// A label whose caption may change at every step: one line of plain text is
// shaped once per caption and font, and that one layout both sizes the label
// (AutoSize) and paints it, laid out as Qt lays out a label's text. Anything
// beyond one plain left-to-right line is left to QLabel itself.
class CaptionLabel final : public QLabel {
public:
    using QLabel::QLabel;

    // The size QLabel::sizeHint gives, or an invalid size where QLabel must say.
    QSize CaptionSize() {
        if (!Simple()) return QSize();
        const QTextLine line = Layout().lineAt(0);
        const QRectF text(0, 0, line.naturalTextWidth(), line.ascent() + line.descent());
        const QMargins m = contentsMargins();
        return (text.toAlignedRect().size() + QSize(m.left() + m.right(), m.top() + m.bottom()))
            .expandedTo(minimumSize());
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        if (!Simple()) return QLabel::paintEvent(e);
        QPainter painter(this);  // no frame: Simple() asks for none
        const QRectF r = contentsRect();
        const QTextLine line = Layout().lineAt(0);
        const qreal width = line.naturalTextWidth(), height = line.ascent() + line.descent();
        const Qt::Alignment a = alignment();
        const auto offset = [&](qreal w) {
            return a & Qt::AlignRight ? r.width() - w : a & Qt::AlignHCenter ? (r.width() - w) / 2 : 0.0;
        };
        const qreal yoff = a & Qt::AlignBottom    ? r.height() - height
                           : a & Qt::AlignVCenter ? (r.height() - height) / 2
                                                  : 0.0;
        const bool clip = !r.contains(QRectF(r.x() + offset(width), r.y() + yoff, width, height));
        painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
        if (clip) painter.setClipRect(r, Qt::IntersectClip);
        line.draw(&painter, QPointF(r.x() + offset(line.horizontalAdvance()), r.y() + yoff));
    }

private:
    // One unwrapped line of plain left-to-right text, no frame, margin, indent
    // or decoration, drawn in the normal colours: the case laid out here.
    bool Simple() const {
        const QString& t = text();
        if (t.isEmpty() || wordWrap() || textFormat() != Qt::PlainText || margin() != 0 || indent() >= 0 ||
            frameShape() != QFrame::NoFrame || !isEnabled() || layoutDirection() != Qt::LeftToRight || buddy() ||
            textInteractionFlags() != Qt::LinksAccessibleByMouse || testAttribute(Qt::WA_StyleSheet) ||
            font().underline() || font().strikeOut() || font().overline())
            return false;  // (a picture clears the text, so a text is never beside one)
        if (t != checked_) {
            checked_ = t;
            plain_ = true;
            for (QChar c : t)
                if (c.unicode() < 0x20 || c.unicode() == 0x9c || c.unicode() == 0x7f || c == QChar::LineSeparator ||
                    c == QChar::ParagraphSeparator || c.isSurrogate() || c.direction() == QChar::DirR ||
                    c.direction() == QChar::DirAL || c.direction() == QChar::DirRLE || c.direction() == QChar::DirRLO ||
                    c.direction() == QChar::DirRLI || c.direction() == QChar::DirAN) {
                    plain_ = false;
                    break;
                }
        }
        return plain_;
    }

    const QTextLayout& Layout() {
        const QFont f(font(), this);
        const QString& t = text();
        if (layout_ && layout_->text() == t && layoutFont_ == f) return *layout_;
        const bool newFont = !layout_ || layoutFont_ != f;
        if (newFont) {
            layoutFont_ = f;
            unshaped_ = orvo::WithoutShaping(f);  // once per font, not per caption
        }
        const bool unshaped = orvo::DrawsWithoutShaping(t);
        if (!layout_) {
            layout_ = std::make_unique<QTextLayout>(t, unshaped ? unshaped_ : f);
            QTextOption option(Qt::AlignLeft);
            option.setTextDirection(Qt::LeftToRight);
            option.setFlags(QTextOption::IncludeTrailingSpaces);
            layout_->setTextOption(option);
            layout_->setCacheEnabled(true);
        } else {
            // The one layout takes each new caption: making and freeing one per
            // caption cost as much as shaping the caption itself.
            layout_->setText(t);
            if (newFont || unshaped != unshapedLayout_) layout_->setFont(unshaped ? unshaped_ : f);
        }
        unshapedLayout_ = unshaped;
        layout_->beginLayout();
        QTextLine line = layout_->createLine();
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
        layout_->endLayout();
        return *layout_;
    }

    mutable QString checked_;
    mutable bool plain_ = false;
    std::unique_ptr<QTextLayout> layout_;
    bool unshapedLayout_ = false;  // layout_ has unshaped_, not layoutFont_
    QFont layoutFont_;
    QFont unshaped_;  // layoutFont_ told not to shape
};

}  // namespace

QWidget* Label::CreateWidget(QWidget* parent) {
    auto* label = new CaptionLabel(parent);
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
        if (caption.find(u'&') == String::npos) {
            l->setText(QString::fromStdU16String(caption));
        } else {
            String shown = Replace(caption, u"&&", String(1, u'\x01'));
            shown = Replace(shown, u"&", u"");
            shown = Replace(shown, String(1, u'\x01'), u"&");
            l->setText(QString::fromStdU16String(shown));
        }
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
    QSize hint;
    if (wordWrap_) hint = QSize(l->width(), l->heightForWidth(l->width()));
    else if (auto* c = dynamic_cast<CaptionLabel*>(l)) hint = c->CaptionSize();
    if (!hint.isValid()) hint = l->sizeHint();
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
