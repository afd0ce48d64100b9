// The user's regional settings as the runtime's conversions and Format use
// them. Taken from the platform's locale; tests may set them.
#pragma once

#include "platform/forms/core/Err.h"

namespace orvo::forms {

struct LocaleFormats {
    char16_t decimal = u'.';
    char16_t thousands = u',';
    char16_t dateSeparator = u'/';
    String shortDate = u"M/d/yyyy";   // Format's date codes: d, M, y
    String longTime = u"h:mm:ss tt";  // h 12-hour, H 24-hour, m minutes, s, tt AM/PM
    String am = u"AM";
    String pm = u"PM";
};

const LocaleFormats& UserLocale();
// For tests and for a language chosen inside the program; the default follows the platform.
void SetUserLocale(const LocaleFormats& formats);
void ResetUserLocale();

}  // namespace orvo::forms
