/*
 * Paints a panel with up to two bevels and a caption, and checks the properties that shape it. The
 * setters store a field and ask for a repaint; the widget reads those fields straight from its
 * owner in paintEvent. Painting works inwards: one rectangle shrinks with each bevel, and the
 * caption is placed in what is left of it.
 */
#include "platform/forms/SSPanel.h"

#include <QPainter>
#include <QWidget>

#include "platform/forms/CommonControlsInternal.h"

namespace orvo::forms {

class SSPanelWidget final : public QWidget {
public:
    SSPanelWidget(SSPanel* owner, QWidget* parent) : QWidget(parent), owner_(owner) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const SSPanel& o = *owner_;
        p.fillRect(rect(), QColorOf(o.BackColor()));
        QRect r = rect().adjusted(0, 0, -1, -1);
        // Draws one bevel along r and shrinks r by a pixel per ring, so whatever is drawn next
        // starts inside it. A width of 0 draws nothing and leaves r as it is.
        auto bevel = [&](int kind) {
            if (kind == ssBevelNone) return;
            const QColor light = QColorOf(vb3DHighlight), dark = QColorOf(vbButtonShadow);
            for (int i = 0; i < o.bevelWidth_; ++i) {
                // Raised has light top and left edges and dark bottom and right ones; inset swaps
                // the two.
                p.setPen(kind == ssBevelRaised ? light : dark);
                p.drawLine(r.topLeft(), r.topRight());
                p.drawLine(r.topLeft(), r.bottomLeft());
                p.setPen(kind == ssBevelRaised ? dark : light);
                p.drawLine(r.bottomLeft(), r.bottomRight());
                p.drawLine(r.topRight(), r.bottomRight());
                r.adjust(1, 1, -1, -1);
            }
        };
        bevel(o.bevelOuter_);
        if (o.bevelInner_ != ssBevelNone) {
            // BorderWidth is the gap between the bevels and counts only with an inner one: with
            // BevelWidth 1 and BorderWidth 3 the inner bevel starts 4 pixels inside the outer one.
            r.adjust(o.borderWidth_, o.borderWidth_, -o.borderWidth_, -o.borderWidth_);
            bevel(o.bevelInner_);
        }
        if (o.caption_.empty()) return;
        const int a = o.alignment_;
        Qt::Alignment align = a <= ssLeftBottom    ? Qt::AlignLeft
                              : a <= ssRightBottom ? Qt::AlignRight
                                                   : Qt::AlignHCenter;
        // Alignment runs in threes, top, middle, bottom, for left, right and centre. Thus 7 is
        // above ssRightBottom (5), so centred, and 7 % 3 = 1 puts it in the middle.
        const int v = a % 3;
        align |= v == 0 ? Qt::AlignTop : v == 1 ? Qt::AlignVCenter : Qt::AlignBottom;
        p.setPen(QColorOf(o.ForeColor()));
        p.drawText(r.adjusted(2, 1, -2, -1), int(align | Qt::TextShowMnemonic), QString::fromStdU16String(o.caption_));
    }

private:
    SSPanel* owner_;
};

void SSPanel::Update() {
    // Before the widget exists a setter only stores its field; the first paint reads it.
    if (Widget()) Widget()->update();
}

void SSPanel::Caption(const String& caption) {
    caption_ = caption;
    Update();
}

void SSPanel::BevelOuter(int bevel) {
    if (bevel < ssBevelNone || bevel > ssBevelRaised) RaiseControlError(errInvalidPropertyValue, Name());
    bevelOuter_ = bevel;
    Update();
}

void SSPanel::BevelInner(int bevel) {
    if (bevel < ssBevelNone || bevel > ssBevelRaised) RaiseControlError(errInvalidPropertyValue, Name());
    bevelInner_ = bevel;
    Update();
}

void SSPanel::BevelWidth(int width) {
    if (width < 0 || width > 30) RaiseControlError(errInvalidPropertyValue, Name());
    bevelWidth_ = width;
    Update();
}

void SSPanel::BorderWidth(int width) {
    if (width < 0 || width > 30) RaiseControlError(errInvalidPropertyValue, Name());
    borderWidth_ = width;
    Update();
}

void SSPanel::Alignment(int alignment) {
    if (alignment < ssLeftTop || alignment > ssCenterBottom) RaiseControlError(errInvalidPropertyValue, Name());
    alignment_ = alignment;
    Update();
}

QWidget* SSPanel::CreateWidget(QWidget* parent) { return new SSPanelWidget(this, parent); }

// Goes through the typed setters, so values set by name meet the same range checks and repaint.
void SSPanel::SetProperty(const String& name, const forms::Value& v) {
    if (SameName(name, u"Caption")) Caption(v.AsString());
    else if (SameName(name, u"BevelOuter")) BevelOuter(int(v.AsLong()));
    else if (SameName(name, u"BevelInner")) BevelInner(int(v.AsLong()));
    else if (SameName(name, u"BevelWidth")) BevelWidth(int(v.AsLong()));
    else if (SameName(name, u"BorderWidth")) BorderWidth(int(v.AsLong()));
    else if (SameName(name, u"Alignment")) Alignment(int(v.AsLong()));
    else Control::SetProperty(name, v);
}

forms::Value SSPanel::GetProperty(const String& name) const {
    if (SameName(name, u"Caption")) return caption_;
    if (SameName(name, u"BevelOuter")) return bevelOuter_;
    if (SameName(name, u"BevelInner")) return bevelInner_;
    if (SameName(name, u"BevelWidth")) return bevelWidth_;
    if (SameName(name, u"BorderWidth")) return borderWidth_;
    if (SameName(name, u"Alignment")) return alignment_;
    return Control::GetProperty(name);
}

}  // namespace orvo::forms
