// Mammography view labels (RCC, LMLO, RXCCL ...) from the view code and
// view modifier code sequences, by the DICOM context groups for views and
// view modifiers (schemes "SRT" and "SNM3").
#pragma once

#include "orvoview/viewer/engine/ICell.h"

namespace orvoview::viewer {

// Empty for a code or scheme not in the table.
String MammoViewLabel(const String& codeValue, const String& scheme);
// The label after one modifier; known is False (label unchanged) for a code
// or scheme not in the table.
String MammoModifierLabel(const String& label, const String& codeValue, const String& scheme, const String& separator,
                          bool& known);
// Laterality, view code value and label of the image in View.
void MammoViewCode(ICell& View, String& laterality, String& codeValue, String& label, const String& separator);

}  // namespace orvoview::viewer
