#include "platform/forms/Slider.h"

#include <QSlider>
#include <algorithm>

#include "platform/forms/CommonControlsInternal.h"

namespace orvo::forms {

Slider::Slider() : RangeControl(Rules{10, 5, 0, false, true}) {}

void Slider::TickStyle(int style) {
    if (style < sldBottomRight || style > sldNoTicks) RaiseControlError(errInvalidPropertyValue, Name());
    tickStyle_ = style;
    Sync();
}

void Slider::TickFrequency(long v) {
    tickFrequency_ = std::max(1L, v);
    Sync();
}

void Slider::Orientation(int o) {
    orientation_ = o == ccOrientationVertical ? ccOrientationVertical : ccOrientationHorizontal;
    Sync();
}

void Slider::SyncLook(QAbstractSlider& widget) {
    auto& s = static_cast<QSlider&>(widget);
    s.setOrientation(orientation_ == ccOrientationVertical ? Qt::Vertical : Qt::Horizontal);
    s.setTickInterval(int(tickFrequency_));
    static const QSlider::TickPosition kTicks[] = {QSlider::TicksBelow, QSlider::TicksAbove, QSlider::TicksBothSides,
                                                   QSlider::NoTicks};
    s.setTickPosition(kTicks[tickStyle_]);
}

QWidget* Slider::CreateWidget(QWidget* parent) {
    auto* s = new QSlider(parent);
    s->setFocusPolicy(Qt::StrongFocus);
    Connect(s);
    return s;
}

void Slider::SetProperty(const String& name, const orvo::forms::Value& v) {
    if (SameName(name, u"TickStyle")) TickStyle(int(v.AsLong()));
    else if (SameName(name, u"TickFrequency")) TickFrequency(v.AsLong());
    else if (SameName(name, u"Orientation")) Orientation(int(v.AsLong()));
    else RangeControl::SetProperty(name, v);
}

orvo::forms::Value Slider::GetProperty(const String& name) const {
    if (SameName(name, u"TickStyle")) return tickStyle_;
    if (SameName(name, u"TickFrequency")) return tickFrequency_;
    if (SameName(name, u"Orientation")) return orientation_;
    return RangeControl::GetProperty(name);
}

}  // namespace orvo::forms
