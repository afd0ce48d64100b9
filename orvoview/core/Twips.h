// Twips and pixels: the forms measure in twips (1440 an inch), the screen in
// pixels; at 96 dpi a pixel is 15 twips.
#pragma once

namespace orvoview {

// Twips per pixel at 96 dpi, the screen the layouts were drawn on: the ratio
// when no screen is known, and below it the screen has large fonts.
inline constexpr int kTwipsPerPixel96Dpi = 15;
// At 120 dpi; below it the fonts are larger still.
inline constexpr int kTwipsPerPixel120Dpi = 12;

}  // namespace orvoview
