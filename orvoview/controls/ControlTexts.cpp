/*
 * Forwards text look-ups to mdlStrings, narrowing the text number to 32 bits.
 */
#include "orvoview/controls/ControlTexts.h"

#include "orvoview/core/mdlStrings.h"

namespace orvoview {

String TextById(long id) { return GetTextById(int32_t(id)); }

String ResolveTextRef(const String& text) { return ResolveText(text); }

}  // namespace orvoview
