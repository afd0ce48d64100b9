/*
 * Gives the twips per unit of each scale mode, from a fixed table or from the client size for a
 * user scale.
 */
#include "platform/forms/Scale.h"

namespace orvo::forms {

namespace {

double fixedTwips(int mode) {
    switch (mode) {
    case vbPoints: return 20;
    case vbCharacters: return 120;  // x; the runtime uses 240 along y
    case vbInches: return 1440;
    case vbMillimeters: return 1440 / 25.4;
    case vbCentimeters: return 1440 / 2.54;
    default: return 1;
    }
}

}  // namespace

double Scale::TwipsPerUnitX(double clientTwipsWidth) const {
    // A client 3000 twips wide with a user width of 100 gives 30; a width of 0 falls back to 1.
    if (mode == vbUser) return width != 0 ? clientTwipsWidth / width : 1;
    if (mode == vbPixels) return 0;  // the caller uses the screen's ratio
    return fixedTwips(mode);
}

double Scale::TwipsPerUnitY(double clientTwipsHeight) const {
    if (mode == vbUser) return height != 0 ? clientTwipsHeight / height : 1;
    if (mode == vbPixels) return 0;
    if (mode == vbCharacters) return 240;
    return fixedTwips(mode);
}

}  // namespace orvo::forms
