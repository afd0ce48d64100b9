/*
 * Ties a Qt scroll bar to a Value that may run from a high Min down to a low Max. Qt wants its
 * minimum below its maximum, so a reversed bar is mirrored on the way in and out. User moves
 * arrive through valueChanged; code goes through the setters, and Show copies the fields to the
 * widget with its signals blocked.
 */
#include "platform/forms/ScrollBar.h"

#include <QScrollBar>

#include <algorithm>

#include "platform/forms/core/Strings.h"

namespace orvo::forms {

QWidget* ScrollBar::CreateWidget(QWidget* parent) {
    auto* bar = new QScrollBar(vertical_ ? Qt::Vertical : Qt::Horizontal, parent);
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [this, bar](int v) {
        // With Min 10 and Max 0, a bar position of 3 stands for 10 + 0 - 3 = 7.
        int value = min_ <= max_ ? v : min_ + max_ - v;
        if (value == value_) return;
        value_ = value;
        if (bar->isSliderDown()) Scroll();
        else Change();
    });
    // The drag's end is a Change, as the runtime reports the final position.
    QObject::connect(bar, &QScrollBar::sliderReleased, bar, [this] { Change(); });
    Show();
    return bar;
}

void ScrollBar::Show() {
    auto* bar = static_cast<QScrollBar*>(Widget());
    if (!bar) return;
    // Without the block, setRange could clamp the old position and emit valueChanged, which would
    // overwrite value_ and raise an event.
    const QSignalBlocker block(bar);
    bar->setRange(std::min(min_, max_), std::max(min_, max_));
    bar->setSingleStep(small_);
    bar->setPageStep(large_);
    bar->setValue(min_ <= max_ ? value_ : min_ + max_ - value_);
}

void ScrollBar::Value(int value) {
    if (value < std::min(min_, max_) || value > std::max(min_, max_)) Raise(errInvalidPropertyValue, Name());
    if (value == value_) return;
    value_ = value;
    // The field and the widget are up to date before Change, so its handler reads the new value.
    Show();
    Change();
}

void ScrollBar::Min(int v) {
    min_ = v;
    // A value left outside the new range moves to Min without Change: Min 10 with Max 100 and
    // Value 5 gives 10.
    if (value_ < std::min(min_, max_) || value_ > std::max(min_, max_)) value_ = min_;
    Show();
}

void ScrollBar::Max(int v) {
    max_ = v;
    if (value_ < std::min(min_, max_) || value_ > std::max(min_, max_)) value_ = min_;
    Show();
}

void ScrollBar::SmallChange(int v) {
    if (v < 1) Raise(errInvalidPropertyValue, Name());
    small_ = v;
    Show();
}

void ScrollBar::LargeChange(int v) {
    if (v < 1) Raise(errInvalidPropertyValue, Name());
    large_ = v;
    Show();
}

void ScrollBar::SetProperty(const String& name, const forms::Value& v) {
    String n = UCase(name);
    if (n == u"VALUE") Value(int(v.AsLong()));
    else if (n == u"MIN") Min(int(v.AsLong()));
    else if (n == u"MAX") Max(int(v.AsLong()));
    else if (n == u"SMALLCHANGE") SmallChange(int(v.AsLong()));
    else if (n == u"LARGECHANGE") LargeChange(int(v.AsLong()));
    else Control::SetProperty(name, v);
}

forms::Value ScrollBar::GetProperty(const String& name) const {
    String n = UCase(name);
    if (n == u"VALUE") return value_;
    if (n == u"MIN") return min_;
    if (n == u"MAX") return max_;
    if (n == u"SMALLCHANGE") return small_;
    if (n == u"LARGECHANGE") return large_;
    return Control::GetProperty(name);
}

}  // namespace orvo::forms
