// The frame-rate list of the viewer (cmbRate): rates in frames per second,
// their timer intervals and frame times. Rates below kMinRate are refused:
// their "##0.0" text would read as 0 and their frame time would pass what a
// timer accepts.
#pragma once

#include <cstdint>

#include "orvoview/viewer/engine/ViewerControls.h"

namespace orvoview::viewer {

constexpr double kMinRate = 0.05;
constexpr int32_t kRateListFixed = 10;  // "30" ... "0.1"; one more may be added

// The ten fixed entries, in the list's order.
void FillRateCombo(ICombo& combo);
// Milliseconds per frame: 1000 / fps rounded half to even, at least 1; 0 for a refused rate.
int32_t OneFrameTime(double fps);
// "##0.0" with the given decimal separator: 30.303 gives "30.3".
String RateText(double fps, char16_t decimalSeparator);
// The selected entry's text; empty when none is selected.
String RateComboText(ICombo& combo);
// Selects the entry within 0.001 of fps, else replaces an added eleventh
// entry by (or adds) fps's text and selects it. False, and nothing changed,
// for a refused rate.
bool SelectRate(ICombo& combo, double fps, char16_t decimalSeparator);

}  // namespace orvoview::viewer
