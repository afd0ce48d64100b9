// A container's coordinate system (ScaleMode): the units its children's
// Left/Top/Width/Height and its drawing methods use. Positions are kept in
// twips inside the runtime; a container converts at its edge.
#pragma once

namespace orvo::forms {

enum ScaleModeConstants {
    vbUser = 0,
    vbTwips = 1,
    vbPoints = 2,
    vbPixels = 3,
    vbCharacters = 4,
    vbInches = 5,
    vbMillimeters = 6,
    vbCentimeters = 7
};

struct Scale {
    int mode = vbTwips;
    // The user scale (mode 0): the units at the client's top-left and per client extent.
    double left = 0, top = 0, width = 0, height = 0;

    // Twips per unit along x / y; the client size in twips gives the user scale.
    double TwipsPerUnitX(double clientTwipsWidth) const;
    double TwipsPerUnitY(double clientTwipsHeight) const;
};

}  // namespace orvo::forms
