// The common controls' slider (track bar). Setting Value from code raises
// Change, then Scroll, at once; dragging the thumb raises Scroll at each step
// and Change when it is let go; keys and clicks on the track raise Scroll, then
// Change. Setting the value it already has raises nothing. Setting Min above
// Max (or Max below Min) moves the other bound along.
#pragma once

#include "platform/forms/RangeControl.h"

namespace orvo::forms {

enum TickStyleConstants { sldBottomRight = 0, sldTopLeft = 1, sldBoth = 2, sldNoTicks = 3 };
enum OrientationConstants { ccOrientationHorizontal = 0, ccOrientationVertical = 1 };

class Slider : public RangeControl {
public:
    Slider();
    String TypeName() const override { return u"Slider"; }
    int TickStyle() const { return tickStyle_; }
    void TickStyle(int style);
    long TickFrequency() const { return tickFrequency_; }
    void TickFrequency(long v);
    int Orientation() const { return orientation_; }
    void Orientation(int o);

    void SetProperty(const String& name, const orvo::forms::Value& value) override;
    orvo::forms::Value GetProperty(const String& name) const override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void SyncLook(QAbstractSlider& widget) override;

private:
    long tickFrequency_ = 1;
    int tickStyle_ = sldBottomRight, orientation_ = ccOrientationHorizontal;
};

}  // namespace orvo::forms
