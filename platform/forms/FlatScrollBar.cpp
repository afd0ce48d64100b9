#include "platform/forms/FlatScrollBar.h"

#include <QScrollBar>
#include <algorithm>

#include "platform/forms/CommonControlsInternal.h"

namespace orvo::forms {

void FlatScrollBar::Min(long v)
{
    min_ = v;
    value_ = std::clamp(value_, Low(), High());
    Sync();
}

void FlatScrollBar::Max(long v)
{
    max_ = v;
    value_ = std::clamp(value_, Low(), High());
    Sync();
}

void FlatScrollBar::Value(long v)
{
    if (v < Low() || v > High())
        RaiseControlError(errInvalidPropertyValue, Name());
    if (v == value_)
        return;  // the same value: no Change
    value_ = v;
    Sync();
    Change();
}

void FlatScrollBar::SmallChange(long v)
{
    if (v < 1)
        RaiseControlError(errInvalidPropertyValue, Name());
    small_ = v;
    Sync();
}

void FlatScrollBar::LargeChange(long v)
{
    if (v < 1)
        RaiseControlError(errInvalidPropertyValue, Name());
    large_ = v;
    Sync();
}

void FlatScrollBar::Orientation(int o)
{
    orientation_ = o == cc2OrientationHorizontal ? cc2OrientationHorizontal : cc2OrientationVertical;
    Sync();
}

void FlatScrollBar::Sync(QWidget* w)
{
    auto* bar = static_cast<QScrollBar*>(w ? w : Widget());
    if (!bar)
        return;
    syncing_ = true;
    bar->setOrientation(orientation_ == cc2OrientationHorizontal ? Qt::Horizontal : Qt::Vertical);
    bar->setRange(int(Low()), int(High()));
    bar->setInvertedAppearance(min_ > max_);
    bar->setInvertedControls(min_ > max_);
    bar->setSingleStep(int(small_));
    bar->setPageStep(int(large_));
    bar->setValue(int(value_));
    syncing_ = false;
}

void FlatScrollBar::SetFromUser(long v)
{
    if (syncing_ || v == value_)
        return;
    value_ = v;
    auto* bar = static_cast<QScrollBar*>(Widget());
    if (bar && bar->isSliderDown())
        Scroll();
    else
        Change();
}

QWidget* FlatScrollBar::CreateWidget(QWidget* parent)
{
    auto* bar = new QScrollBar(parent);
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [this](int v) { SetFromUser(v); });
    QObject::connect(bar, &QScrollBar::sliderPressed, bar, [this] { valueAtPress_ = value_; });
    QObject::connect(bar, &QScrollBar::sliderReleased, bar, [this] {
        if (value_ != valueAtPress_)
            Change();
    });
    Sync(bar);
    return bar;
}

void FlatScrollBar::SetProperty(const String& name, const orvo::forms::Value& v)
{
    if (SameName(name, u"Min")) Min(v.AsLong());
    else if (SameName(name, u"Max")) Max(v.AsLong());
    else if (SameName(name, u"Value")) Value(v.AsLong());
    else if (SameName(name, u"SmallChange")) SmallChange(v.AsLong());
    else if (SameName(name, u"LargeChange")) LargeChange(v.AsLong());
    else if (SameName(name, u"Orientation")) Orientation(int(v.AsLong()));
    else Control::SetProperty(name, v);
}

orvo::forms::Value FlatScrollBar::GetProperty(const String& name) const
{
    if (SameName(name, u"Min")) return min_;
    if (SameName(name, u"Max")) return max_;
    if (SameName(name, u"Value")) return value_;
    if (SameName(name, u"SmallChange")) return small_;
    if (SameName(name, u"LargeChange")) return large_;
    if (SameName(name, u"Orientation")) return orientation_;
    return Control::GetProperty(name);
}

}  // namespace orvo::forms
