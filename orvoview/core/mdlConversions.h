// Number, date and code conversions the forms share. Numbers and dates are
// read whatever the user's separators are; dates come back in the user's
// short date and long time formats.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/forms/core/Err.h"

namespace orvoview {

using orvo::forms::String;

int32_t MinLong(int32_t a, int32_t b);
int32_t MaxLong(int32_t a, int32_t b);
// Every occurrence of find's first character becomes replacement's first
// character, or goes when replacement is empty.
String ReplaceChar(const String& text, const String& find, const String& replacement);

// A number written with "," or "." as decimal or thousands separator:
// "12,5" 12.5, "1.234.567" 1234567, "1,234.5" and "1.234,5" 1234.5, "1,234" 1.234.
double ValLocale(const String& value);

String SexCodeToLetter(long code);            // 1 "m", 2 "f", 3 "o", else ""
int16_t SexLetterToCode(const String& text);  // "" 0, "m" 1, "f"/"ž"/"z" 2, else 3

// "yyyymmdd" or "yyyy.mm.dd" as a short date text (days and months roll
// over); "" before 1800 or on any error.
String TextToDate(const String& text);
// "hhmmss" or "hh:mm:ss" as a long time text; "" on any error.
String TextToTime(const String& text);
// value trimmed, a trailing "." dropped, and a "." right before the first blank.
String CorrectDotInDate(String& value);
// CorrectDotInDate, then whether the text reads as a date in the user's locale.
bool IsDateMy(String& value);
// "" for "", the date text of a date (unless it reads as the number 0), else the value itself.
String GetDate(const String& value);
// The default when the value is missing or not a whole-number text.
int32_t NzLong(const std::optional<String>& value, int32_t def);

// Digits, backspace, ",", "-" and ".".
bool IsNumericKey(int16_t key);
// A numeric text box's filter: key != 0 swallows (key = 0) what IsNumericKey
// refuses; key == 0 (validation) formats a number with dataFormat, less a
// trailing "." or ",", and sets cancel for anything else.
void NumericKeyFilter(String& text, const String& dataFormat, int16_t& key, bool& cancel);

}  // namespace orvoview
