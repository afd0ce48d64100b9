// Patient-direction letters of a direction (L/R, A/P, H/F, largest
// component first, up to three) and of its opposite.
#pragma once

#include "orvoview/viewer/engine/ICell.h"

namespace orvoview::viewer {

String OrientationLetters(float x, float y, float z);
// "R" <-> "L", "A" <-> "P", "H" <-> "F"; any other character is dropped.
String OppositeOrientation(const String& letters);
// The two values of Patient Orientation (0020,0020), "" when absent.
void ReadPatientOrientation(ICell& View, String& row, String& column);

}  // namespace orvoview::viewer
