// Dates as the runtime holds them: an OLE Automation date, days since
// 1899-12-30 as a double, the fraction being the time of day.
#pragma once

#include "platform/forms/core/Err.h"

namespace orvo::forms {

using Date = double;

// Out-of-range months and days roll over ("month 13" is January of the next
// year, day 0 the last day of the month before); years 0-29 mean 2000-2029
// and 30-99 mean 1930-1999. Error 5 outside years 100-9999.
Date DateSerial(int year, int month, int day);
Date TimeSerial(int hour, int minute, int second);
int Year(Date d);
int Month(Date d);
int Day(Date d);
int Weekday(Date d);  // 1 = Sunday
int Hour(Date d);
int Minute(Date d);
int Second(Date d);
Date Now();
Date Today();  // the runtime's `Date`: today at midnight

// Text to date in the user's short date order (also ISO yyyy-mm-dd), with an
// optional time (h:mm[:ss] [AM|PM]); a time alone is a date of 0. Invalid
// text raises 13 in CDate and gives false in IsDate.
Date CDate(const String& text);
bool IsDate(const String& text);

// The runtime's text of a date: short date, plus the long time unless the
// time is midnight; the date 0 (a time alone) gives only the time.
String DateText(Date d);

}  // namespace orvo::forms
