#include "platform/forms/Label.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <memory>

#include <QGlyphRun>
#include <QLabel>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include "platform/forms/Container.h"
#include "platform/forms/FormsInternal.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/gdi_internal.h"

namespace orvo::forms {

namespace {

// A label whose caption may change at every step: one line of plain text is
// measured once per caption and font, and that one measure both sizes the
// label (AutoSize) and paints it, placed as Qt lays out a label's text.
// Anything beyond one plain left-to-right line is left to QLabel itself.
class CaptionLabel final : public QLabel {
public:
    using QLabel::QLabel;

    // The size QLabel::sizeHint gives, or an invalid size where QLabel must say.
    QSize CaptionSize() {
        if (!Simple()) return QSize();
        const Line line = Measure();
        const QRectF text(0, 0, line.width, line.height);
        const QMargins m = contentsMargins();
        return (text.toAlignedRect().size() + QSize(m.left() + m.right(), m.top() + m.bottom()))
            .expandedTo(minimumSize());
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        if (!Simple()) return QLabel::paintEvent(e);
        QPainter painter(this);  // no frame: Simple() asks for none
        const QRectF r = contentsRect();
        const Line line = Measure();
        const qreal width = line.width, height = line.height;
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
        const QPointF at(r.x() + offset(line.advance), r.y() + yoff);
        // (a scaled screen draws through the layout, as Qt would)
        if (line.glyphs && painter.deviceTransform().type() <= QTransform::TxTranslate) {
            QGlyphRun run;
            run.setRawFont(glyphs_.raw);
            run.setGlyphIndexes(runGlyphs_);
            run.setPositions(runPositions_);
            painter.drawGlyphRun(at, run);
        } else {
            Layout().lineAt(0).draw(&painter, at);
        }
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

    struct Line {
        qreal width = 0, height = 0, advance = 0;
        bool glyphs = false;  // drawn as the glyph run, not from the layout
    };

    // Latin-1 text in a font told not to shape and that does not kern has one
    // glyph per character, each with its own advance: the glyphs come from a
    // table kept per font and are drawn as a run, with no text layout made for
    // each caption. A character the font lacks (shown from another font) or
    // any other text goes through the layout.
    Line Measure() {
        const QString& t = text();
        const QFont f(font(), this);
        if (f != glyphs_.font) {
            glyphs_ =
                Glyphs{f, f.kerning() ? QRawFont() : QRawFont::fromFont(orvo::WithoutShaping(f)), 0, 0, {}, {}, {}};
            if (glyphs_.raw.isValid()) glyphs_.ascent = glyphs_.raw.ascent(), glyphs_.descent = glyphs_.raw.descent();
            runText_.clear();
            runGlyphs_.clear();
        }
        if (glyphs_.raw.isValid() && orvo::DrawsWithoutShaping(t)) {
            if (t != runText_ || runGlyphs_.isEmpty()) Run(t);
            if (!runGlyphs_.isEmpty()) return {runWidth_, glyphs_.ascent + glyphs_.descent, runAdvance_, true};
        }
        const QTextLine line = Layout().lineAt(0);
        return {line.naturalTextWidth(), line.ascent() + line.descent(), line.horizontalAdvance(), false};
    }

    // The run of t (Latin-1), or none where the font lacks a character.
    void Run(const QString& t) {
        runText_ = t;
        runGlyphs_.resize(t.size());
        runPositions_.resize(t.size());
        const qreal ascent = glyphs_.ascent;
        qreal x = 0;
        for (qsizetype i = 0; i < t.size(); ++i) {
            const char16_t c = t[i].unicode();
            if (!glyphs_.known.test(c)) {
                glyphs_.known.set(c);
                const QChar ch(c);
                int n = 1;
                quint32 g = 0;
                QPointF advance;
                if (glyphs_.raw.glyphIndexesForChars(&ch, 1, &g, &n) && n == 1 && g != 0)
                    glyphs_.raw.advancesForGlyphIndexes(&g, &advance, 1);
                glyphs_.glyph[c] = g;
                glyphs_.advance[c] = advance.x();
            }
            if (glyphs_.glyph[c] == 0) {
                runGlyphs_.clear();
                return;
            }
            runGlyphs_[i] = glyphs_.glyph[c];
            runPositions_[i] = QPointF(x, ascent);
            x += glyphs_.advance[c];
        }
        runAdvance_ = x;
        // As the layout: a last glyph reaching past its advance (an italic's
        // overhang) widens the line, unless the line ends in white space.
        runWidth_ = x;
        if (!t.back().isSpace()) {
            const char16_t c = t.back().unicode();
            const QRectF box = glyphs_.raw.boundingRect(glyphs_.glyph[c]);
            runWidth_ += std::max(0.0, box.x() + box.width() - glyphs_.advance[c]);
        }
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
    struct Glyphs {
        QFont font;    // the widget's, resolved for it
        QRawFont raw;  // its unshaped face; none for a kerning font
        qreal ascent, descent;
        std::bitset<256> known;
        std::array<quint32, 256> glyph;  // 0: the face lacks it
        std::array<qreal, 256> advance;
    } glyphs_;
    QString runText_;
    QList<quint32> runGlyphs_;
    QList<QPointF> runPositions_;
    qreal runWidth_ = 0, runAdvance_ = 0;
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
