// The runtime's Format for the patterns the program uses:
//   numbers: "0.00", "##0.0", "#0", "#0.0000", "#,##0.00", "0%", sections
//            "pos;neg;zero", and the names "General Number", "Fixed",
//            "Standard", "Percent"; the locale's decimal and grouping signs;
//            halves round away from zero on the decimal value, as Format does;
//   dates:   codes d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss AM/PM
//            (any case; "m" right after an hour or before a second is minutes),
//            "/" and ":" as the locale's separators, and the names
//            "General Date", "Short Date", "Long Date", "Short Time",
//            "Medium Time", "Long Time".
#pragma once

#include "platform/forms/core/DateTime.h"

namespace orvo::forms {

String Format(double value, const String& pattern = {});
String FormatDate(Date value, const String& pattern = u"General Date");
// A text that reads as a number is formatted as one, as a date as a date;
// any other text comes back as it is.
String Format(const String& value, const String& pattern);
// FormatNumber: fixed decimals in the user's format with grouping.
String FormatNumber(double value, int decimals = 2, bool leadingDigit = true, bool groupDigits = true);

}  // namespace orvo::forms
