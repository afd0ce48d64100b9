// A font as forms and controls hold it (the runtime's StdFont): face name,
// size in points, style flags and character set.
#pragma once

#include <cstdint>

#include "platform/forms/core/Err.h"

namespace orvo::forms {

struct StdFont {
    String Name = u"MS Sans Serif";
    float Size = 8.25f;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strikethrough = false;
    int16_t Weight = 400;  // Bold sets 700
    int16_t Charset = 0;
    bool operator==(const StdFont&) const = default;
};

}  // namespace orvo::forms
