// The common controls' slider (track bar). Setting Value from code raises
// Change, then Scroll, at once; dragging the thumb raises Scroll at each step
// and Change when it is let go; keys and clicks on the track raise Scroll, then
// Change. Setting the value it already has raises nothing.
#pragma once

#include "platform/forms/Control.h"

namespace orvo::forms {

enum TickStyleConstants { sldBottomRight = 0, sldTopLeft = 1, sldBoth = 2, sldNoTicks = 3 };
enum OrientationConstants { ccOrientationHorizontal = 0, ccOrientationVertical = 1 };

class Slider : public Control {
public:
    String TypeName() const override { return u"Slider"; }
    long Min() const { return min_; }
    void Min(long v);
    long Max() const { return max_; }
    void Max(long v);
    long Value() const { return value_; }
    void Value(long v);  // error 380 outside Min..Max
    long SmallChange() const { return small_; }
    void SmallChange(long v);
    long LargeChange() const { return large_; }
    void LargeChange(long v);
    int TickStyle() const { return tickStyle_; }
    void TickStyle(int style);
    long TickFrequency() const { return tickFrequency_; }
    void TickFrequency(long v);
    int Orientation() const { return orientation_; }
    void Orientation(int o);

    Event<> Change;
    Event<> Scroll;

    void SetProperty(const String& name, const orvo::forms::Value& value) override;
    orvo::forms::Value GetProperty(const String& name) const override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    void Sync(QWidget* w = nullptr);
    void UserMoved(long v);
    void UserReleased();
    long min_ = 0, max_ = 10, value_ = 0, small_ = 1, large_ = 5, tickFrequency_ = 1;
    long valueAtPress_ = 0;
    int tickStyle_ = sldBottomRight, orientation_ = ccOrientationHorizontal;
    bool syncing_ = false;
};

}  // namespace orvo::forms
