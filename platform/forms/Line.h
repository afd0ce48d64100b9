// Line: a straight line from (X1, Y1) to (X2, Y2) in the container's units,
// drawn with BorderColor, BorderWidth (pixels) and BorderStyle; it takes no
// mouse input.
#pragma once

#include "platform/forms/Control.h"

namespace orvo::forms {

class Line : public Control {
public:
    Line();
    String TypeName() const override { return u"Line"; }
    float X1() const;
    float Y1() const;
    float X2() const;
    float Y2() const;
    void X1(float v);
    void Y1(float v);
    void X2(float v);
    void Y2(float v);
    OLE_COLOR BorderColor() const { return borderColor_; }
    void BorderColor(OLE_COLOR color);
    int BorderWidth() const { return borderWidth_; }
    void BorderWidth(int width);
    int BorderStyle() const { return borderStyle_; }  // 0 none, 1 solid, 2 dash, 3 dot, ...
    void BorderStyle(int style);

    void SetProperty(const String& name, const forms::Value& value) override;
    forms::Value GetProperty(const String& name) const override;

    // Runtime side: the ends in twips.
    double x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
    void Place();

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    OLE_COLOR borderColor_ = vbWindowText;
    int borderWidth_ = 1;
    int borderStyle_ = 1;
};

}  // namespace orvo::forms
