/*
 * Converts between a container's scale units and twips, the measure in which children keep their
 * places. Apart from pixel mode the factor comes from scale_ and the client widget's present size.
 * Changing the mode or the extent updates scale_ first and then calls ScaleChanged, so an override
 * sees the new scale.
 */
#include "platform/forms/Container.h"

#include <QWidget>

#include "platform/forms/Screen.h"

namespace orvo::forms {

double ContainerBase::ClientTwipsWidth() const {
    QWidget* w = ClientWidget();
    return w ? PixelsToTwipsX(w->width()) : 0;
}

double ContainerBase::ClientTwipsHeight() const {
    QWidget* w = ClientWidget();
    return w ? PixelsToTwipsY(w->height()) : 0;
}

void ContainerBase::ScaleMode(int mode) {
    if (mode < vbUser || mode > vbCentimeters) Raise(errInvalidPropertyValue);
    // Read before the mode changes: once it is vbUser, ScaleWidth returns the stored width and not
    // the measured one.
    if (mode == vbUser && scale_.mode != vbUser) {
        // Switching to a user scale keeps the current extent.
        scale_.width = ScaleWidth();
        scale_.height = ScaleHeight();
    }
    scale_.mode = mode;
    scale_.left = scale_.top = 0;
    ScaleChanged();
}

float ContainerBase::ScaleWidth() const {
    if (scale_.mode == vbUser) return float(scale_.width);
    return float(TwipsToUnitsX(ClientTwipsWidth(), false));
}

float ContainerBase::ScaleHeight() const {
    if (scale_.mode == vbUser) return float(scale_.height);
    return float(TwipsToUnitsY(ClientTwipsHeight(), false));
}

void ContainerBase::ScaleWidth(float width) {
    // Setting one extent turns the scale into a user scale, so the other is frozen at its present
    // reading. In a client area of 300 by 200 pixels, a width of 100 leaves the height at 200.
    if (scale_.mode != vbUser) {
        scale_.height = ScaleHeight();
        scale_.mode = vbUser;
    }
    scale_.width = width;
    ScaleChanged();
}

void ContainerBase::ScaleHeight(float height) {
    if (scale_.mode != vbUser) {
        scale_.width = ScaleWidth();
        scale_.mode = vbUser;
    }
    scale_.height = height;
    ScaleChanged();
}

double ContainerBase::UnitsToTwipsX(double x, bool position) const {
    // Positions count from the scale's origin, sizes do not. With left 10 and 20 twips a unit, 15
    // is 100 twips as a position and 300 as a size.
    if (position) x -= scale_.left;
    if (scale_.mode == vbPixels) return x * Screen().TwipsPerPixelX();
    return x * scale_.TwipsPerUnitX(ClientTwipsWidth());
}

double ContainerBase::UnitsToTwipsY(double y, bool position) const {
    if (position) y -= scale_.top;
    if (scale_.mode == vbPixels) return y * Screen().TwipsPerPixelY();
    return y * scale_.TwipsPerUnitY(ClientTwipsHeight());
}

double ContainerBase::TwipsToUnitsX(double twips, bool position) const {
    double per = scale_.mode == vbPixels ? Screen().TwipsPerPixelX() : scale_.TwipsPerUnitX(ClientTwipsWidth());
    // The reverse of UnitsToTwipsX: 100 twips at 20 a unit with left 10 gives position 15. A
    // factor of 0 is replaced by 1 to avoid dividing by it.
    return twips / (per != 0 ? per : 1) + (position ? scale_.left : 0);
}

double ContainerBase::TwipsToUnitsY(double twips, bool position) const {
    double per = scale_.mode == vbPixels ? Screen().TwipsPerPixelY() : scale_.TwipsPerUnitY(ClientTwipsHeight());
    return twips / (per != 0 ? per : 1) + (position ? scale_.top : 0);
}

}  // namespace orvo::forms
