/*
 * Draws an option button and keeps at most one option pressed when Value turns one on within a
 * container. A left release inside the widget goes to UserClicked, which sets Value; Value
 * releases the siblings, repaints and raises Click last. The widget keeps no state and reads its
 * owner at each paint.
 */
#include "platform/forms/SSOption.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include "platform/forms/CommonControlsInternal.h"
#include "platform/forms/Form.h"

namespace orvo::forms {
namespace {

// A round 3-D indicator at the left, the caption beside it.
class SSOptionWidget final : public QWidget {
public:
    SSOptionWidget(SSOption* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColorOf(owner_->BackColor()));
        p.setRenderHint(QPainter::Antialiasing);
        // The circle is 13 pixels across at most and shrinks in a low control: a height of 10
        // gives 8.
        const int d = std::min(13, height() - 2);
        const QRect dot(1, (height() - d) / 2, d, d);
        p.setPen(QColorOf(vbButtonShadow));
        p.setBrush(QColorOf(vbWindowBackground));
        p.drawEllipse(dot);
        if (owner_->Value()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColorOf(owner_->Enabled() ? vbWindowText : vbGrayText));
            // Four pixels off each side of a 13 pixel circle leave a 5 pixel mark.
            p.drawEllipse(dot.adjusted(4, 4, -4, -4));
        }
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QColorOf(owner_->Enabled() ? owner_->ForeColor() : vbGrayText));
        p.drawText(rect().adjusted(d + 5, 0, 0, 0), int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic),
                   QString::fromStdU16String(owner_->Caption()));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Letting go outside the widget cancels the press.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) owner_->UserClicked();
    }

private:
    SSOption* owner_;
};

}  // namespace

void SSOption::Value(bool on) {
    if (on == value_) return;
    value_ = on;
    Update();
    // Turning an option off from code raises no Click and may leave the group with none on.
    if (!on) return;
    if (form_) {
        for (Control* c : form_->Controls()) {
            auto* other = dynamic_cast<SSOption*>(c);
            // Options in another container of the same form belong to another group and keep their
            // value.
            if (other && other != this && &other->Container() == &Container() && other->value_) {
                other->value_ = false;
                other->Update();
            }
        }
    }
    // Click comes last, so its handler finds the siblings already released.
    Click();
}

void SSOption::UserClicked() {
    if (Enabled()) Value(true);
}

QWidget* SSOption::CreateWidget(QWidget* parent) { return new SSOptionWidget(this, parent); }

void SSOption::SetProperty(const String& name, const orvo::forms::Value& v) {
    if (SameName(name, u"Value")) Value(v.AsBool());
    else ThreeDButton::SetProperty(name, v);
}

orvo::forms::Value SSOption::GetProperty(const String& name) const {
    if (SameName(name, u"Value")) return value_;
    return ThreeDButton::GetProperty(name);
}

}  // namespace orvo::forms
