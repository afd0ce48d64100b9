#include "platform/forms/Slider.h"

#include <QSlider>
#include <algorithm>

#include "platform/forms/CommonControlsInternal.h"

namespace orvo::forms {

void Slider::Min(long v)
{
    min_ = v;
    if (max_ < min_)
        max_ = min_;
    value_ = std::clamp(value_, min_, max_);
    Sync();
}

void Slider::Max(long v)
{
    max_ = v;
    if (min_ > max_)
        min_ = max_;
    value_ = std::clamp(value_, min_, max_);
    Sync();
}

void Slider::Value(long v)
{
    if (v < min_ || v > max_)
        RaiseControlError(errInvalidPropertyValue, Name());
    if (v == value_)
        return;
    value_ = v;
    Sync();
    Change();
    Scroll();
}

void Slider::SmallChange(long v)
{
    if (v < 0)
        RaiseControlError(errInvalidPropertyValue, Name());
    small_ = v;
    Sync();
}

void Slider::LargeChange(long v)
{
    if (v < 0)
        RaiseControlError(errInvalidPropertyValue, Name());
    large_ = v;
    Sync();
}

void Slider::TickStyle(int style)
{
    if (style < sldBottomRight || style > sldNoTicks)
        RaiseControlError(errInvalidPropertyValue, Name());
    tickStyle_ = style;
    Sync();
}

void Slider::TickFrequency(long v)
{
    tickFrequency_ = std::max(1L, v);
    Sync();
}

void Slider::Orientation(int o)
{
    orientation_ = o == ccOrientationVertical ? ccOrientationVertical : ccOrientationHorizontal;
    Sync();
}

void Slider::Sync(QWidget* w)
{
    auto* s = static_cast<QSlider*>(w ? w : Widget());
    if (!s)
        return;
    syncing_ = true;
    s->setOrientation(orientation_ == ccOrientationVertical ? Qt::Vertical : Qt::Horizontal);
    s->setRange(int(min_), int(max_));
    s->setValue(int(value_));
    s->setSingleStep(int(small_));
    s->setPageStep(int(large_));
    s->setTickInterval(int(tickFrequency_));
    static const QSlider::TickPosition kTicks[] = {QSlider::TicksBelow, QSlider::TicksAbove, QSlider::TicksBothSides,
                                                   QSlider::NoTicks};
    s->setTickPosition(kTicks[tickStyle_]);
    syncing_ = false;
}

void Slider::UserMoved(long v)
{
    if (syncing_ || v == value_)
        return;
    value_ = v;
    Scroll();
    auto* s = static_cast<QSlider*>(Widget());
    if (s && !s->isSliderDown())
        Change();  // a key or a click on the track: one step, done
}

void Slider::UserReleased()
{
    if (value_ != valueAtPress_)
        Change();
}

QWidget* Slider::CreateWidget(QWidget* parent)
{
    auto* s = new QSlider(parent);
    s->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(s, &QSlider::valueChanged, s, [this](int v) { UserMoved(v); });
    QObject::connect(s, &QSlider::sliderPressed, s, [this] { valueAtPress_ = value_; });
    QObject::connect(s, &QSlider::sliderReleased, s, [this] { UserReleased(); });
    Sync(s);
    return s;
}

void Slider::SetProperty(const String& name, const orvo::forms::Value& v)
{
    if (SameName(name, u"Min")) Min(v.AsLong());
    else if (SameName(name, u"Max")) Max(v.AsLong());
    else if (SameName(name, u"Value")) Value(v.AsLong());
    else if (SameName(name, u"SmallChange")) SmallChange(v.AsLong());
    else if (SameName(name, u"LargeChange")) LargeChange(v.AsLong());
    else if (SameName(name, u"TickStyle")) TickStyle(int(v.AsLong()));
    else if (SameName(name, u"TickFrequency")) TickFrequency(v.AsLong());
    else if (SameName(name, u"Orientation")) Orientation(int(v.AsLong()));
    else Control::SetProperty(name, v);
}

orvo::forms::Value Slider::GetProperty(const String& name) const
{
    if (SameName(name, u"Min")) return min_;
    if (SameName(name, u"Max")) return max_;
    if (SameName(name, u"Value")) return value_;
    if (SameName(name, u"SmallChange")) return small_;
    if (SameName(name, u"LargeChange")) return large_;
    if (SameName(name, u"TickStyle")) return tickStyle_;
    if (SameName(name, u"TickFrequency")) return tickFrequency_;
    if (SameName(name, u"Orientation")) return orientation_;
    return Control::GetProperty(name);
}

}  // namespace orvo::forms
