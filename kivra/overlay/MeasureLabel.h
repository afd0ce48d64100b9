// The text of a measurement label: "Length: 12.50 mm", "Area: 3.14 cm²",
// "Angle: 90.00°", "Id: 7". Bytes are code page 1252 (0xB0 degree, 0xB2 superscript two).
#pragma once

#include <cstdint>
#include <string>

class CDrawObj;

// The longest label text kept (the label buffer is 80 bytes with its terminator).
constexpr size_t kMaxLabelText = 79;

// Steps 2 to 4 of a label rebuild: the text a label of labelType shows for
// object. nameOverride is the host's caption (may be null), prefix the
// label's own stored prefix (wins over the override when not empty). Empty
// when no text is made. Overlong names are cut so the text stays within kMaxLabelText.
std::string BuildMeasureLabelText(CDrawObj* object, int32_t labelType, const char* nameOverride,
                                  const std::string& prefix);
