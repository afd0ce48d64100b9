// The common controls' flat scroll bar. Change is raised when the value
// changes (from code, arrows, track clicks, or the end of a thumb drag);
// setting the value it already has raises nothing. Scroll is raised while the
// thumb is dragged. Min may be above Max (the bar then runs the other way).
#pragma once

#include "platform/forms/RangeControl.h"

namespace orvo::forms {

enum FlatScrollBarOrientation { cc2OrientationVertical = 0, cc2OrientationHorizontal = 1 };

class FlatScrollBar : public RangeControl {
public:
    FlatScrollBar();
    String TypeName() const override { return u"FlatScrollBar"; }
    int Orientation() const { return orientation_; }
    void Orientation(int o);

    void SetProperty(const String& name, const orvo::forms::Value& value) override;
    orvo::forms::Value GetProperty(const String& name) const override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void SyncLook(QAbstractSlider& widget) override;

private:
    int orientation_ = cc2OrientationVertical;
};

}  // namespace orvo::forms
