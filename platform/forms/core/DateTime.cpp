/*
 * Converts between calendar fields, text and the runtime's double dates by way of a day count from
 * 1970-01-01. DateSerial and the text parser turn fields into that count and subtract kEpoch;
 * Year, Month, Day and Weekday add it back. Time of day is handled as whole seconds, and a date
 * below zero carries its time as a fraction pointing away from zero, a rule that parser,
 * TimeSerial and secondsOfDay must keep alike. CDate and IsDate share one parser.
 */
#include "platform/forms/core/DateTime.h"

#include <cmath>
#include <ctime>
#include <vector>

#include "platform/forms/core/Clock.h"
#include "platform/forms/core/Format.h"
#include "platform/forms/core/Locale.h"
#include "platform/forms/core/Strings.h"

namespace orvo::forms {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (month 1-12).
long daysFromCivil(long y, long m, long d) {
    // Years are counted from March, so a leap day comes last and January and February belong to
    // the year before. For 1970-01-01, y becomes 1969, doy 306 and doe 135080, and 4 * 146097 +
    // 135080 - 719468 is 0.
    y -= m <= 2;
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Undoes daysFromCivil. Subtracting 146096 makes the division round down for negative counts,
// which keeps doe within 0 to 146096.
void civilFromDays(long z, int& year, int& month, int& day) {
    z += 719468;
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long y = yoe + era * 400;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(y + (month <= 2));
}

constexpr long kEpoch = -25569;  // 1899-12-30 in days from 1970-01-01

// Cuts toward zero, not down: -1.25 is day -1 at 06:00, and floor would give day -2.
long wholeDays(Date d) { return long(std::trunc(d)); }

// Seconds into the day, rounded as the runtime rounds the fraction.
long secondsOfDay(Date d) {
    double frac = std::fabs(d - std::trunc(d));
    long s = long(std::floor(frac * 86400.0 + 0.5));
    // A fraction like 0.999999 rounds to 86400; holding it at 86399 keeps Hour at 23, because the
    // day is read separately and would not advance.
    return s >= 86400 ? 86399 : s;
}

int expandYear(int year) {
    if (year >= 0 && year < 30) return year + 2000;
    if (year >= 30 && year < 100) return year + 1900;
    return year;
}

bool validYmd(int y, int m, int d) {
    if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap);
}

// Writes out only on success. The scan sorts numbers into date and time parts; their count, order
// and ranges are checked afterwards.
bool parse(const String& text, Date& out) {
    String s = Trim(text);
    if (s.empty()) return false;
    const LocaleFormats& loc = UserLocale();
    // Split into numbers and separators; one optional AM/PM word.
    std::vector<long> dateParts, timeParts;
    int ampm = 0;
    size_t i = 0;
    bool inTime = false;
    std::vector<long>* current = &dateParts;
    char16_t lastSep = 0;
    while (i < s.size()) {
        char16_t c = s[i];
        if (c >= u'0' && c <= u'9') {
            long v = 0;
            // At most nine digits go into one number, so v fits even a 32-bit long.
            size_t start = i;
            while (i < s.size() && s[i] >= u'0' && s[i] <= u'9' && i - start < 9) v = v * 10 + (s[i++] - u'0');
            // A number next to a colon starts the time, and from then on date separators are
            // refused, so a date must come before its time.
            if (lastSep == u':' || (i < s.size() && s[i] == u':' && !inTime)) {
                if (!inTime && !timeParts.empty()) return false;
                inTime = true;
                current = &timeParts;
            }
            current->push_back(v);
            continue;
        }
        if (c == u':') {
            if (!inTime) return false;
            lastSep = c;
            ++i;
            continue;
        }
        if (c == u'/' || c == u'-' || c == u'.' || c == loc.dateSeparator) {
            if (inTime) return false;
            lastSep = c;
            ++i;
            continue;
        }
        if (c == u' ') {
            if (inTime) current = &timeParts;
            lastSep = c;
            ++i;
            continue;
        }
        String rest = UCase(s.substr(i));
        if (!inTime) return false;
        if (rest.rfind(UCase(loc.am), 0) == 0 || rest.rfind(u"AM", 0) == 0) ampm = 1;
        else if (rest.rfind(UCase(loc.pm), 0) == 0 || rest.rfind(u"PM", 0) == 0) ampm = 2;
        else return false;
        // The English marks are two characters long; otherwise the length is that of the locale's
        // own mark. Only blanks may follow it.
        size_t word = rest.rfind(u"AM", 0) == 0 || rest.rfind(u"PM", 0) == 0 ? 2 : (ampm == 1 ? loc.am : loc.pm).size();
        if (Trim(s.substr(i + word)).size()) return false;
        break;
    }
    double day = 0;
    if (!dateParts.empty()) {
        if (dateParts.size() != 3) return false;
        long y, m, d;
        // A first number above 31 can be neither day nor month, so it must be the year.
        if (dateParts[0] > 31) {  // ISO order
            y = dateParts[0], m = dateParts[1], d = dateParts[2];
        } else {
            bool monthFirst = UCase(loc.shortDate).find(u'M') < UCase(loc.shortDate).find(u'D');
            y = dateParts[2];
            m = monthFirst ? dateParts[0] : dateParts[1];
            d = monthFirst ? dateParts[1] : dateParts[0];
        }
        y = expandYear(int(y));
        if (!validYmd(int(y), int(m), int(d))) return false;
        day = double(daysFromCivil(y, m, d) - kEpoch);
    }
    double time = 0;
    if (!timeParts.empty()) {
        if (timeParts.size() < 2 || timeParts.size() > 3) return false;
        long h = timeParts[0], mi = timeParts[1], se = timeParts.size() == 3 ? timeParts[2] : 0;
        if (ampm) {
            if (h < 1 || h > 12) return false;
            // 12 AM becomes hour 0 and 12 PM hour 12, since 12 % 12 is 0 before the afternoon's 12
            // is added.
            h = h % 12 + (ampm == 2 ? 12 : 0);
        }
        if (h > 23 || mi > 59 || se > 59) return false;
        time = double(h * 3600 + mi * 60 + se) / 86400.0;
    }
    if (dateParts.empty() && timeParts.empty()) return false;
    // Below day zero the time is subtracted: day -1 at 06:00 is -1.25, as wholeDays and
    // secondsOfDay read it.
    out = day < 0 ? day - time : day + time;
    return true;
}

}  // namespace

Date DateSerial(int year, int month, int day) {
    long y = expandYear(year);
    long m0 = long(month) - 1;
    // Rounds down for months below 1: month 0 gives m0 = -1, one year back, and m = 12.
    y += m0 >= 0 ? m0 / 12 : -((11 - m0) / 12);
    long m = ((m0 % 12) + 12) % 12 + 1;
    long days = daysFromCivil(y, m, 1) + long(day) - 1;
    int cy, cm, cd;
    civilFromDays(days, cy, cm, cd);
    // The year is checked after the rollover, so month 13 of 9999 fails too.
    if (cy < 100 || cy > 9999) Raise(errInvalidCall);
    return double(days - kEpoch);
}

Date TimeSerial(int hour, int minute, int second) {
    long s = long(hour) * 3600 + long(minute) * 60 + second;
    // Rounds down, so rest is never negative: hour -1 gives s = -3600, days = -1 and rest = 82800,
    // which is 23:00.
    long days = s >= 0 ? s / 86400 : -((86399 - s) / 86400);
    long rest = s - days * 86400;
    // A negative whole-day part keeps the positive time as its fraction.
    return days < 0 ? double(days) - double(rest) / 86400.0 : double(days) + double(rest) / 86400.0;
}

int Year(Date d) {
    int y, m, dd;
    civilFromDays(wholeDays(d) + kEpoch, y, m, dd);
    return y;
}

int Month(Date d) {
    int y, m, dd;
    civilFromDays(wholeDays(d) + kEpoch, y, m, dd);
    return m;
}

int Day(Date d) {
    int y, m, dd;
    civilFromDays(wholeDays(d) + kEpoch, y, m, dd);
    return dd;
}

int Weekday(Date d) {
    // The added 7 lifts the negative remainder of days before 1970. For z = 0 the result is 5,
    // Thursday when Sunday is 1.
    long z = wholeDays(d) + kEpoch;  // 1970-01-01 was a Thursday
    return int(((z % 7) + 7 + 4) % 7) + 1;
}

int Hour(Date d) { return int(secondsOfDay(d) / 3600); }
int Minute(Date d) { return int(secondsOfDay(d) / 60 % 60); }
int Second(Date d) { return int(secondsOfDay(d) % 60); }

Date Now() {
    if (ManualClockOn()) return ManualNow();
    time_t t = time(nullptr);
    tm local{};
    localtime_r(&t, &local);
    // tm counts years from 1900 and months from 0. A leap second of 60 is held at 59, or
    // TimeSerial would carry it into the next minute.
    return DateSerial(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           TimeSerial(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec);
}

Date Today() { return std::trunc(Now()); }

Date CDate(const String& text) {
    Date d = 0;
    if (!parse(text, d)) Raise(errTypeMismatch);
    return d;
}

bool IsDate(const String& text) {
    Date d = 0;
    return parse(text, d);
}

String DateText(Date d) {
    bool midnight = secondsOfDay(d) == 0;
    // Any value whose whole part is 0 shows its time, even at midnight, so the date 0 is never an
    // empty text.
    if (wholeDays(d) == 0) return FormatDate(d, u"Long Time");
    String text = FormatDate(d, u"Short Date");
    if (!midnight) text += u" " + FormatDate(d, u"Long Time");
    return text;
}

}  // namespace orvo::forms
