// The side button bar's arithmetic, apart from any window: which button
// stands at each column position, where the buttons go, how large the icons
// are at a screen density and where a face's icon and caption lines go.
// Everything in pixels unless a name says twips.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>

#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Err.h"

namespace orvoview {

using orvo::forms::String;

// The buttons of the bar (there is no 7 or 8); those the main window answers by name.
constexpr std::array<int, 9> kOutlookButtons{0, 1, 2, 3, 4, 5, 6, 9, 10};
constexpr int kPatientButton = 0;
constexpr int kExamButton = 1;
constexpr int kSearchButton = 2;  // the CD drives and the index folder, as a menu
constexpr int kLogOffButton = 9;
constexpr int kExitButton = 10;

// Button index at column positions 0 to 6, -1 for an empty position.
using SlotTable = std::array<int16_t, 7>;
SlotTable BuildSlotTable(int slotDepth, bool connectVisible);

// 48 below 12 twips per pixel, 40 from 12 to below 15, else 32.
int OutlookIconSize(double twipsPerPixel);

// The offsets L and R of the layout for the main window's state and density.
struct OutlookOffsets {
    int L = 0, R = 0;
};
OutlookOffsets LayoutOffsets(bool userMode, bool mainMaximized, double twipsPerPixelX);

struct PixelRect {
    double left = 0, top = 0, width = 0, height = 0;
};
struct OutlookPlacement {
    PixelRect background;              // Picture1
    std::map<int, PixelRect> buttons;  // left and top of every button moved
};
// buttonTops: each button's present top (buttons not moved keep it; B uses button 4's).
// H: height of button 0; SW, SH: the bar's inner size.
OutlookPlacement LayoutOutlook(const SlotTable& slots, const std::map<int, double>& buttonTops, double H, double SW,
                               double SH, OutlookOffsets offsets, bool logOffVisible);

// A button's caption from its Tag: the Tag as changed by an extra text (kept
// by the button), and its one or two lines ("//" separates them).
struct OutlookCaption {
    String tag;
    String line1, line2;
    bool twoLines = false;
};
OutlookCaption SplitOutlookCaption(const String& tag, const String& extra);

// Where a face's icon and first caption line go on the canvas.
struct OutlookFaceGeometry {
    int iconX = 0, iconY = 0;
    double line1X = 0, line1Y = 0;
};
// canvasWidth: the canvas's scale width; buttonHeight: the button's scale
// height; line1Width/Height: the first line in the canvas's font.
OutlookFaceGeometry FaceGeometry(double canvasWidth, double buttonHeight, int iconSize, bool twoLines,
                                 double twipsPerPixelY, double line1Width, double line1Height);
// Column of the second line: the larger of 1 and its centred column, rounded.
double SecondLineX(double canvasWidth, double line2Width);

// The text cut until it fits the button with 4 pixels to spare; a cut text
// loses two more characters and ends in "...".
String FitText(const String& text, double buttonWidth, const std::function<double(const String&)>& textWidth);

// Banker's rounding to an integer, as the runtime rounds.
using orvo::forms::RoundHalfEven;

}  // namespace orvoview
