// What holds controls: a form, or a control that contains others (Frame,
// PictureBox, user controls, panels). It owns the coordinate system the
// children's positions are given in (ScaleMode) and the widget they live on.
#pragma once

#include "platform/forms/Scale.h"

class QWidget;

namespace orvo::forms {

class Form;

class ContainerBase {
public:
    virtual ~ContainerBase() = default;

    int ScaleMode() const { return scale_.mode; }
    void ScaleMode(int mode);
    // The inner (client) size in scale units; setting it gives a user scale.
    float ScaleWidth() const;
    float ScaleHeight() const;
    void ScaleWidth(float width);
    void ScaleHeight(float height);
    float ScaleLeft() const { return float(scale_.left); }
    float ScaleTop() const { return float(scale_.top); }
    // Converts between this container's units and twips (positions and sizes).
    double UnitsToTwipsX(double x, bool position) const;
    double UnitsToTwipsY(double y, bool position) const;
    double TwipsToUnitsX(double twips, bool position) const;
    double TwipsToUnitsY(double twips, bool position) const;

    // Runtime side: where the children's widgets go, and the form it belongs to.
    virtual QWidget* ClientWidget() const = 0;
    virtual Form& OwnerForm() = 0;

protected:
    // Children keep their twips; a new scale repositions nothing but changes what
    // their Left/Top read. Containers repaint or notify as they need.
    virtual void ScaleChanged() {}
    double ClientTwipsWidth() const;
    double ClientTwipsHeight() const;
    Scale scale_;
};

}  // namespace orvo::forms
