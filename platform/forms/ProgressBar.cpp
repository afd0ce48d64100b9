/*
 * Holds a value between two limits and paints it as a row of blocks. Min and Max refuse a limit at
 * or past the other one and pull the value inside the new range. The setters store and refresh;
 * paintEvent then reads the owner's fields directly and works out the filled width afresh.
 */
#include "platform/forms/ProgressBar.h"

#include <QPainter>
#include <QWidget>
#include <cmath>

#include "platform/forms/CommonControlsInternal.h"

namespace orvo::forms {

// Sunken frame, blocks in the highlight colour, as the classic control draws.
class ProgressBarWidget final : public QWidget {
public:
    ProgressBarWidget(ProgressBar* owner, QWidget* parent) : QWidget(parent), owner_(owner) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = rect();
        p.fillRect(r, QColorOf(owner_->BackColor()));
        p.setPen(QColorOf(vbButtonShadow));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(QColorOf(vb3DHighlight));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        const QRect inner = r.adjusted(2, 2, -2, -2);
        const double span = double(owner_->max_) - owner_->min_;
        if (span <= 0 || inner.width() <= 0) return;
        // With 200 pixels inside and a value of 25 in 0 to 100, 50 pixels are filled.
        const int filled = int(std::lround(inner.width() * (owner_->value_ - owner_->min_) / span));
        const int block = std::max(2, inner.height() * 2 / 3);
        const QColor ink = QColorOf(vbHighlight);
        // Blocks stand 2 pixels apart and the last is cut at the filled width: for 50 pixels and
        // blocks of 12 they start at 0, 14, 28 and 42, the last one 8 wide.
        for (int x = 0; x < filled; x += block + 2)
            p.fillRect(QRect(inner.left() + x, inner.top(), std::min(block, filled - x), inner.height()), ink);
    }

private:
    ProgressBar* owner_;
};

ProgressBar::ProgressBar() { BackColor(vbButtonFace); }

void ProgressBar::Min(float v) {
    // The limits move one at a time, so order matters: going from 0..100 to 200..300, Max must be
    // set first.
    if (v >= max_) RaiseControlError(errInvalidPropertyValue, Name());
    min_ = v;
    value_ = std::max(value_, min_);
    Refresh();
}

void ProgressBar::Max(float v) {
    if (v <= min_) RaiseControlError(errInvalidPropertyValue, Name());
    max_ = v;
    value_ = std::min(value_, max_);
    Refresh();
}

void ProgressBar::Value(float v) {
    // Written as a negation so that a NaN, which fails both comparisons, is refused too.
    if (!(v >= min_ && v <= max_)) RaiseControlError(errInvalidPropertyValue, Name());
    value_ = v;
    if (Widget()) Widget()->update();
}

QWidget* ProgressBar::CreateWidget(QWidget* parent) { return new ProgressBarWidget(this, parent); }

void ProgressBar::SetProperty(const String& name, const orvo::forms::Value& v) {
    // Value is checked against the limits in force at that moment, so Min and Max have to be set
    // before a Value outside 0 to 100.
    if (SameName(name, u"Min")) Min(float(v.AsDouble()));
    else if (SameName(name, u"Max")) Max(float(v.AsDouble()));
    else if (SameName(name, u"Value")) Value(float(v.AsDouble()));
    else Control::SetProperty(name, v);
}

orvo::forms::Value ProgressBar::GetProperty(const String& name) const {
    if (SameName(name, u"Min")) return min_;
    if (SameName(name, u"Max")) return max_;
    if (SameName(name, u"Value")) return value_;
    return Control::GetProperty(name);
}

}  // namespace orvo::forms
