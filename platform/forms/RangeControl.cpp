/*
 * Keeps a ranged integer value in step with a Qt slider, with the differences between controls
 * given by Rules. Setters change the fields and call Sync, which writes them to the slider; moves
 * by the user come back through UserMoved, which updates value_ and raises Scroll and Change.
 * syncing_ separates the two directions, so Sync's own writes are not taken for user moves. The
 * slider has to pass through Connect, or its moves go unseen.
 */
#include "platform/forms/RangeControl.h"

#include <QAbstractSlider>
#include <algorithm>

#include "platform/forms/CommonControlsInternal.h"

namespace orvo::forms {

RangeControl::RangeControl(Rules rules) : rules_(rules), max_(rules.max), large_(rules.large) {}

void RangeControl::Min(long v) {
    min_ = v;
    // Where the limits may not cross, the other one is pulled along: Min 50 with Max 30 makes Max
    // 50. The value is then clamped without raising Change.
    if (!rules_.minMayPassMax && max_ < min_) max_ = min_;
    value_ = std::clamp(value_, Low(), High());
    Sync();
}

void RangeControl::Max(long v) {
    max_ = v;
    if (!rules_.minMayPassMax && min_ > max_) min_ = max_;
    value_ = std::clamp(value_, Low(), High());
    Sync();
}

void RangeControl::Value(long v) {
    if (v < Low() || v > High()) RaiseControlError(errInvalidPropertyValue, Name());
    if (v == value_) return;  // the same value: no events
    value_ = v;
    Sync();
    // Raised once value_ and the slider are up to date. From code, Change precedes Scroll;
    // UserMoved raises them the other way round.
    Change();
    if (rules_.scrollOnEveryChange) Scroll();
}

void RangeControl::SmallChange(long v) {
    if (v < rules_.leastStep) RaiseControlError(errInvalidPropertyValue, Name());
    small_ = v;
    Sync();
}

void RangeControl::LargeChange(long v) {
    if (v < rules_.leastStep) RaiseControlError(errInvalidPropertyValue, Name());
    large_ = v;
    Sync();
}

void RangeControl::Sync(QWidget* widget) {
    auto* s = static_cast<QAbstractSlider*>(widget ? widget : Widget());
    if (!s) return;
    // setRange and setValue can emit valueChanged, which UserMoved ignores while this is set.
    syncing_ = true;
    SyncLook(*s);
    s->setRange(int(Low()), int(High()));
    // Qt repaints on every call of these, changed or not (paging sets the range each time).
    if (rules_.minMayPassMax && (s->invertedAppearance() != (min_ > max_) || s->invertedControls() != (min_ > max_))) {
        // The slider's range runs from low to high, so crossed limits are shown by inverting its
        // look and its keys.
        s->setInvertedAppearance(min_ > max_);
        s->setInvertedControls(min_ > max_);
    }
    s->setSingleStep(int(small_));
    s->setPageStep(int(large_));
    s->setValue(int(value_));
    syncing_ = false;
}

void RangeControl::UserMoved(long v) {
    if (syncing_ || v == value_) return;
    value_ = v;
    auto* s = static_cast<QAbstractSlider*>(Widget());
    // While the thumb is held, Change waits for sliderReleased.
    const bool dragging = s && s->isSliderDown();
    if (rules_.scrollOnEveryChange || dragging) Scroll();
    if (!dragging) Change();  // a key or a click on the track: one step, done
}

void RangeControl::Connect(QAbstractSlider* s) {
    QObject::connect(s, &QAbstractSlider::valueChanged, s, [this](int v) { UserMoved(v); });
    QObject::connect(s, &QAbstractSlider::sliderPressed, s, [this] { valueAtPress_ = value_; });
    QObject::connect(s, &QAbstractSlider::sliderReleased, s, [this] {
        // A drag that ends where it began, say from 10 to 40 and back to 10, raises no Change.
        if (value_ != valueAtPress_) Change();
    });
    // Passed explicitly, so Sync does not depend on Widget() already returning this slider.
    Sync(s);
}

void RangeControl::SetProperty(const String& name, const orvo::forms::Value& v) {
    if (SameName(name, u"Min")) Min(v.AsLong());
    else if (SameName(name, u"Max")) Max(v.AsLong());
    else if (SameName(name, u"Value")) Value(v.AsLong());
    else if (SameName(name, u"SmallChange")) SmallChange(v.AsLong());
    else if (SameName(name, u"LargeChange")) LargeChange(v.AsLong());
    else Control::SetProperty(name, v);
}

orvo::forms::Value RangeControl::GetProperty(const String& name) const {
    if (SameName(name, u"Min")) return min_;
    if (SameName(name, u"Max")) return max_;
    if (SameName(name, u"Value")) return value_;
    if (SameName(name, u"SmallChange")) return small_;
    if (SameName(name, u"LargeChange")) return large_;
    return Control::GetProperty(name);
}

}  // namespace orvo::forms
