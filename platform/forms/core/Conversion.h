// Numeric conversions with the runtime's rules: every float to integer
// conversion rounds half to even; out-of-range results raise error 6;
// text that is not a number raises error 13 (Val never fails).
#pragma once

#include <cstdint>

#include "platform/forms/core/Err.h"

namespace orvo::forms {

// The leading number of a text: blanks, tabs and line feeds are skipped
// anywhere, "." is the decimal point whatever the locale, "&H"/"&O" give
// hexadecimal/octal (up to 4 digits as a 16-bit value, up to 8 as 32-bit),
// reading stops at the first character that does not fit; "" gives 0.
double Val(const String& text);

int16_t CInt(double value);
int32_t CLng(double value);
uint8_t CByte(double value);
// Half to even at the given number of decimals (0 to 22).
double Round(double value, int decimals = 0);
double Int(double value);  // floor
double Fix(double value);  // towards zero
// Integer division as the runtime's "\": both sides rounded first.
int32_t IntDiv(double a, double b);
// Half to even as CLng, for pixel and layout arithmetic that must not raise:
// out-of-range values saturate at the 32-bit limits; NaN and infinities
// give 0.
int32_t RoundHalfEven(double value);

// Text in the user's number format (locale separators, "&H" accepted,
// surrounding blanks allowed); error 13 otherwise.
double CDbl(const String& text);
int16_t CInt(const String& text);
int32_t CLng(const String& text);
bool IsNumeric(const String& text);
// "True"/"False" in any case, or a number (non-zero is true); error 13 otherwise.
bool CBool(const String& text);

// The runtime's text of a number: at most 15 significant digits for a
// Double, 7 for a Single, the locale's decimal separator, no grouping.
String CStr(double value);
String CStrSingle(float value);
String CStr(long value);
String CStr(int value);
String CStr(bool value);  // "True" / "False"
// Str: a leading space for non-negative values and always "." as the point.
String Str(double value);
String Hex(long value);
String Oct(long value);

}  // namespace orvo::forms
