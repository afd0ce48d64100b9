/*
 * Hands the lookup to OleTranslateColor, keeps the low 24 bits and gives 0 when that fails.
 */
#include "platform/forms/Colors.h"

#include "platform/com/olectl.h"

namespace orvo::forms {

uint32_t TranslateColor(OLE_COLOR color) {
    COLORREF rgb = 0;
    if (OleTranslateColor(color, 0, &rgb) != S_OK) return 0;
    return rgb & 0xFFFFFF;
}

}  // namespace orvo::forms
