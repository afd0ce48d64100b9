// Shape: rectangle, square, oval, circle or rounded forms, with border and
// fill as the runtime draws them (FillStyle 1 transparent by default).
#pragma once

#include "platform/forms/Control.h"

namespace orvo::forms {

// ShapeKind takes and returns these as plain int, so the numbers themselves are the interface:
// reordering them would turn a stored 3 from a circle into something else.
enum ShapeConstants {
    vbShapeRectangle = 0,
    vbShapeSquare = 1,
    vbShapeOval = 2,
    vbShapeCircle = 3,
    vbShapeRoundedRectangle = 4,
    vbShapeRoundedSquare = 5
};

class Shape : public Control {
public:
    Shape();
    String TypeName() const override { return u"Shape"; }
    // Named apart from the class because C++ would read a member called Shape as a constructor.
    int ShapeKind() const { return shape_; }  // the runtime's Shape property
    void ShapeKind(int shape);
    int BackStyle() const { return backStyle_; }
    void BackStyle(int style);
    int FillStyle() const { return fillStyle_; }  // 0 solid, 1 transparent
    void FillStyle(int style);
    OLE_COLOR FillColor() const { return fillColor_; }
    void FillColor(OLE_COLOR color);
    OLE_COLOR BorderColor() const { return borderColor_; }
    void BorderColor(OLE_COLOR color);
    int BorderWidth() const { return borderWidth_; }
    void BorderWidth(int width);
    int BorderStyle() const { return borderStyle_; }
    void BorderStyle(int style);

    // Virtual, so a caller that holds only a Control reference still reaches this version.
    void SetProperty(const String& name, const forms::Value& value) override;
    forms::Value GetProperty(const String& name) const override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    friend class ShapeWidget;
    int shape_ = vbShapeRectangle;
    int backStyle_ = 0;
    // Transparent, so the black default of fillColor_ stays out of sight until the style changes.
    int fillStyle_ = 1;
    OLE_COLOR fillColor_ = vbBlack;
    OLE_COLOR borderColor_ = vbWindowText;
    int borderWidth_ = 1;
    int borderStyle_ = 1;
};

}  // namespace orvo::forms
