// Texts of the program's text table as the controls and dialogs read them.
#pragma once

#include "platform/forms/core/Err.h"

namespace orvoview {

using orvo::forms::String;

// The text of that number in the current language (empty when it has none).
String TextById(long id);
// "#" and a number becomes that text; anything else is returned unchanged.
String ResolveTextRef(const String& text);

}  // namespace orvoview
