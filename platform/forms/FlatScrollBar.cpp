#include "platform/forms/FlatScrollBar.h"

#include <QScrollBar>

#include "platform/forms/CommonControlsInternal.h"

namespace orvo::forms {

FlatScrollBar::FlatScrollBar() : RangeControl(Rules{32767, 1, 1, true, false}) {}

void FlatScrollBar::Orientation(int o) {
    orientation_ = o == cc2OrientationHorizontal ? cc2OrientationHorizontal : cc2OrientationVertical;
    Sync();
}

void FlatScrollBar::SyncLook(QAbstractSlider& bar) {
    bar.setOrientation(orientation_ == cc2OrientationHorizontal ? Qt::Horizontal : Qt::Vertical);
}

QWidget* FlatScrollBar::CreateWidget(QWidget* parent) {
    auto* bar = new QScrollBar(parent);
    Connect(bar);
    return bar;
}

void FlatScrollBar::SetProperty(const String& name, const orvo::forms::Value& v) {
    if (SameName(name, u"Orientation")) Orientation(int(v.AsLong()));
    else RangeControl::SetProperty(name, v);
}

orvo::forms::Value FlatScrollBar::GetProperty(const String& name) const {
    if (SameName(name, u"Orientation")) return orientation_;
    return RangeControl::GetProperty(name);
}

}  // namespace orvo::forms
