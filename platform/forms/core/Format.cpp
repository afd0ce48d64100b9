/*
 * Turns numbers and dates into text from named formats or picture strings, using the user's locale
 * for separators and time marks. A number goes through Format, which picks a section by sign and
 * zero, then numberSection, which lays out the digit strings that decimalParts has rounded. A date
 * goes through FormatDate, either to localePicture, where M and m differ by case, or to
 * customDate, which ignores case and tells month from minute by context. DateText and FormatDate
 * call each other, and this ends because DateText passes only named formats.
 */
#include "platform/forms/core/Format.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Locale.h"
#include "platform/forms/core/Strings.h"

namespace orvo::forms {

namespace {

// Indexed by Month(d) - 1, and kDays by Weekday(d) - 1, so Sunday must stay first. The names are
// English whatever the locale; three-letter forms are cut from them.
const char16_t* const kMonths[] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                   u"July",    u"August",   u"September", u"October", u"November", u"December"};
const char16_t* const kDays[] = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};

// Keeps only the last two digits, padded with a zero; v must not be negative.
String two(int v) {
    String s;
    s += char16_t(u'0' + v / 10 % 10);
    s += char16_t(u'0' + v % 10);
    return s;
}

String plain(long v) {
    std::string s = std::to_string(v);
    return String(s.begin(), s.end());
}

// |value| rounded half away from zero at `decimals` places, taken from its
// 15-significant-digit decimal form so 2.675 rounds as people read it.
void decimalParts(double value, int decimals, String& whole, String& fraction) {
    value = std::fabs(value);
    char buf[64];
    // One digit before the point and 14 after it make the 15 significant digits. 2.675 becomes
    // 2.67500000000000e+00 although the stored double lies slightly below it, so two places give
    // 2.68.
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    std::string s(buf, r.ptr);
    size_t e = s.find('e');
    int exp = std::stoi(s.substr(e + 1));
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.') digits += s[i];
    // digits[0] has weight 10^exp. Build integer and fraction digit strings.
    int pointAt = exp + 1;  // digits before the point
    std::string intPart, fracPart;
    if (pointAt <= 0) {
        intPart = "0";
        // For 0.05 the exponent is -2 and pointAt is -1, so one zero goes in front of the digits
        // and the fraction starts with 05.
        fracPart = std::string(size_t(-pointAt), '0') + digits;
    } else if (size_t(pointAt) >= digits.size()) {
        // Numbers longer than 15 digits are filled up with zeros, not with the digits of the
        // binary value.
        intPart = digits + std::string(size_t(pointAt) - digits.size(), '0');
    } else {
        intPart = digits.substr(0, size_t(pointAt));
        fracPart = digits.substr(size_t(pointAt));
    }
    if (value == 0) intPart = "0", fracPart.clear();
    // Looks at the first dropped digit, so it has to run before the resize cuts that digit off.
    bool up = fracPart.size() > size_t(decimals) && fracPart[size_t(decimals)] >= '5';
    fracPart.resize(size_t(decimals), '0');
    if (up) {
        // Joining both parts lets a carry cross the point. 9.995 at two places gives 999, which
        // turns to 000, gains a leading 1 and splits into 10 and 00.
        std::string all = intPart + fracPart;
        int i = int(all.size()) - 1;
        for (; i >= 0; --i) {
            if (all[size_t(i)] == '9') {
                all[size_t(i)] = '0';
            } else {
                ++all[size_t(i)];
                break;
            }
        }
        if (i < 0) all.insert(all.begin(), '1');
        // Splits from the right, because the carry may have made the integer part one digit
        // longer.
        intPart = all.substr(0, all.size() - size_t(decimals));
        fracPart = all.substr(all.size() - size_t(decimals));
    }
    // Leading zeros go, so a value below 1 has an empty whole; the section's own 0 placeholders
    // decide whether a zero is shown.
    size_t nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? "" : intPart.substr(nz);
    whole.assign(intPart.begin(), intPart.end());
    fraction.assign(fracPart.begin(), fracPart.end());
}

String group(const String& digits, char16_t sep) {
    String out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // Counts from the right: 1234567 gets a separator with 6 and with 3 digits left. The test
        // on i prevents one at the very start.
        if (i && (digits.size() - i) % 3 == 0) out += sep;
        out += digits[i];
    }
    return out;
}

// Splits at semicolons outside quotes and escapes. The result has at least one element, so callers
// may read the first without a check. Quotes and backslashes stay in, since numberSection
// interprets them.
std::vector<String> sections(const String& pattern) {
    std::vector<String> out(1);
    bool quoted = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char16_t c = pattern[i];
        if (c == u'"') quoted = !quoted;
        if (c == u'\\' && i + 1 < pattern.size()) {
            out.back() += c;
            out.back() += pattern[++i];
            continue;
        }
        if (c == u';' && !quoted) {
            out.emplace_back();
            continue;
        }
        out.back() += c;
    }
    return out;
}

// One numeric section applied to a non-negative value.
String numberSection(double value, const String& section) {
    // Works in two passes: the first counts placeholders, because rounding, padding and grouping
    // must be settled before any digit is written; the second copies literals and drops the digits
    // in. Both must skip quoted and escaped characters alike.
    const LocaleFormats& loc = UserLocale();
    // First pass: the shape of the placeholders.
    int intZeros = 0, fracMax = 0, fracMin = 0, percent = 0;
    bool point = false, grouping = false, anyDigit = false;
    int firstDigit = -1;
    for (size_t i = 0; i < section.size(); ++i) {
        char16_t c = section[i];
        if (c == u'"') {
            size_t j = section.find(u'"', i + 1);
            i = j == String::npos ? section.size() : j;
            continue;
        }
        if (c == u'\\') {
            ++i;
            continue;
        }
        if (c == u'0' || c == u'#') {
            if (firstDigit < 0) firstDigit = int(i);
            anyDigit = true;
            if (point) {
                ++fracMax;
                // Ends up as the position of the last 0 after the point, the number of decimals
                // that are kept even when they are zeros: 0.0## gives fracMin 1 and fracMax 3.
                if (c == u'0') fracMin = fracMax;
            } else if (c == u'0') {
                ++intZeros;
            }
        } else if (c == u'.' && !point) {
            point = true;
            if (firstDigit < 0) firstDigit = int(i);
        } else if (c == u',' && !point && anyDigit) {
            grouping = true;
        } else if (c == u'%') {
            ++percent;
        }
    }
    // Scaling comes before rounding, so the decimals apply to the percentage: 0.1234 under 0.0% is
    // 12.3%.
    for (int i = 0; i < percent; ++i) value *= 100;
    if (!anyDigit) {
        // Only literals: the section is the text itself.
        String out;
        for (size_t i = 0; i < section.size(); ++i) {
            if (section[i] == u'"') continue;
            if (section[i] == u'\\' && i + 1 < section.size()) ++i;
            out += section[i];
        }
        return out;
    }
    String whole, fraction;
    // Rounds to the most decimals the section can show; the loop below then drops trailing zeros
    // down to fracMin, so under 0.0## the value 2 keeps the fraction 0 and 1.25 keeps 25.
    decimalParts(value, fracMax, whole, fraction);
    while (int(fraction.size()) > fracMin && fraction.back() == u'0') fraction.pop_back();
    // Padding comes before grouping, so added zeros are grouped too: 5 under 0,000 becomes 0005
    // and then 0,005 with a comma as separator.
    if (int(whole.size()) < intZeros) whole = String(size_t(intZeros) - whole.size(), u'0') + whole;
    if (grouping) whole = group(whole, loc.thousands);

    String out;
    bool numberDone = false;
    bool inFraction = false;
    size_t fracAt = 0;
    for (size_t i = 0; i < section.size(); ++i) {
        char16_t c = section[i];
        if (c == u'"') {
            size_t j = section.find(u'"', i + 1);
            if (j == String::npos) j = section.size();
            out += section.substr(i + 1, j - i - 1);
            i = j;
            continue;
        }
        if (c == u'\\' && i + 1 < section.size()) {
            out += section[++i];
            continue;
        }
        // A comma among the integer digits counts as a placeholder and prints nothing, because
        // group has already set the separators. Elsewhere it is ordinary text.
        bool placeholder = c == u'0' || c == u'#' || (c == u',' && !inFraction && anyDigit && int(i) > firstDigit);
        if (!inFraction && (placeholder || c == u'.') && !numberDone) {
            // The whole integer part is written at the first placeholder or at the point; later
            // integer placeholders add nothing.
            out += whole;
            numberDone = true;
        }
        if (c == u'.' && !inFraction) {
            inFraction = true;
            // The point is written even when no decimals are left, so 5 under 0.## ends in the
            // decimal sign.
            out += loc.decimal;
            continue;
        }
        if (placeholder) {
            if (inFraction && (c == u'0' || c == u'#') && fracAt < fraction.size()) out += fraction[fracAt++];
            continue;
        }
        out += c;
    }
    return out;
}

// Tells whether the value rounds to nothing at the section's decimals: under 0.00, 0.004 does and
// 0.005 does not.
bool isZeroAt(double value, const String& section) {
    int decimals = 0;
    bool point = false;
    for (char16_t c : section) {
        if (c == u'.') point = true;
        else if (point && (c == u'0' || c == u'#')) ++decimals;
    }
    String whole, fraction;
    decimalParts(value, decimals, whole, fraction);
    return whole.empty() && fraction.find_first_not_of(u'0') == String::npos;
}

// Windows picture codes of the locale's own formats (case-sensitive: M month, m minute).
String localePicture(Date d, const String& picture) {
    const LocaleFormats& loc = UserLocale();
    String out;
    for (size_t i = 0; i < picture.size();) {
        char16_t c = picture[i];
        size_t n = 1;
        while (i + n < picture.size() && picture[i + n] == c) ++n;
        if (c == u'\'') {
            size_t j = picture.find(u'\'', i + 1);
            if (j == String::npos) j = picture.size();
            out += picture.substr(i + 1, j - i - 1);
            i = j + 1;
            continue;
        }
        switch (c) {
        case u'd':
            out += n == 1   ? plain(Day(d))
                   : n == 2 ? two(Day(d))
                   : n == 3 ? String(kDays[Weekday(d) - 1]).substr(0, 3)
                            : String(kDays[Weekday(d) - 1]);
            break;
        case u'M':
            out += n == 1   ? plain(Month(d))
                   : n == 2 ? two(Month(d))
                   : n == 3 ? String(kMonths[Month(d) - 1]).substr(0, 3)
                            : String(kMonths[Month(d) - 1]);
            break;
        case u'y': out += n <= 2 ? two(Year(d) % 100) : plain(Year(d)); break;
        case u'h': {
            int h = Hour(d) % 12;
            // Midnight and noon both leave 0 after the remainder and are shown as 12.
            if (h == 0) h = 12;
            out += n == 1 ? plain(h) : two(h);
            break;
        }
        case u'H': out += n == 1 ? plain(Hour(d)) : two(Hour(d)); break;
        case u'm': out += n == 1 ? plain(Minute(d)) : two(Minute(d)); break;
        case u's': out += n == 1 ? plain(Second(d)) : two(Second(d)); break;
        case u't': {
            String mark = Hour(d) < 12 ? loc.am : loc.pm;
            out += n == 1 ? mark.substr(0, 1) : mark;
            break;
        }
        default: out += String(n, c); break;
        }
        i += n;
    }
    return out;
}

String customDate(Date d, const String& pattern) {
    const LocaleFormats& loc = UserLocale();
    // Codes are matched in upper while literals are copied from pattern at the same index, so both
    // strings must keep the same length.
    String upper = UCase(pattern);
    // Searched for ahead of the loop, because the hour usually stands before the mark that makes
    // it a 12-hour one.
    bool twelve = upper.find(u"AM/PM") != String::npos || upper.find(u"A/P") != String::npos ||
                  upper.find(u"AMPM") != String::npos;
    String out;
    bool lastWasHour = false;
    for (size_t i = 0; i < pattern.size();) {
        char16_t c = upper[i];
        size_t n = 1;
        while (i + n < upper.size() && upper[i + n] == c) ++n;
        if (c == u'"') {
            size_t j = pattern.find(u'"', i + 1);
            if (j == String::npos) j = pattern.size();
            out += pattern.substr(i + 1, j - i - 1);
            i = j + 1;
            // Skips the update of lastWasHour at the end of the loop, so a quoted text between
            // hour and minute does not turn the minute into a month.
            continue;
        }
        if (c == u'\\' && i + 1 < pattern.size()) {
            out += pattern[i + 1];
            i += 2;
            continue;
        }
        // The marks are tested before the switch, which would otherwise read their M as a month or
        // minute. The case of the pattern's first letter sets the case of the mark.
        if (upper.compare(i, 5, u"AM/PM") == 0) {
            String mark = Hour(d) < 12 ? u"AM" : u"PM";
            out += pattern[i] == u'a' ? LCase(mark) : mark;
            i += 5;
            continue;
        }
        if (upper.compare(i, 4, u"AMPM") == 0) {
            out += Hour(d) < 12 ? loc.am : loc.pm;
            i += 4;
            continue;
        }
        if (upper.compare(i, 3, u"A/P") == 0) {
            String mark = Hour(d) < 12 ? u"A" : u"P";
            out += pattern[i] == u'a' ? LCase(mark) : mark;
            i += 3;
            continue;
        }
        bool minute = false;
        if (c == u'M') {
            // Minutes right after an hour, or right before a second.
            size_t j = i + n;
            while (j < upper.size() && std::u16string_view(u"DMYHNSWQ").find(upper[j]) == std::u16string_view::npos)
                ++j;
            minute = lastWasHour || (j < upper.size() && upper[j] == u'S');
        }
        switch (c) {
        case u'D':
            if (n >= 6) out += FormatDate(d, u"Long Date");
            else if (n == 5) out += localePicture(d, loc.shortDate);
            else
                out += n == 1   ? plain(Day(d))
                       : n == 2 ? two(Day(d))
                       : n == 3 ? String(kDays[Weekday(d) - 1]).substr(0, 3)
                                : String(kDays[Weekday(d) - 1]);
            break;
        case u'M':
            // Three or more letters are a month name even after an hour.
            if (minute && n <= 2) out += n == 1 ? plain(Minute(d)) : two(Minute(d));
            else
                out += n == 1   ? plain(Month(d))
                       : n == 2 ? two(Month(d))
                       : n == 3 ? String(kMonths[Month(d) - 1]).substr(0, 3)
                                : String(kMonths[Month(d) - 1]);
            break;
        case u'Y':
            // A single y is the day of the year: for 2024-03-04 18:00 the difference is 63.75, cut
            // to 63, plus 1 is 64.
            if (n == 1) out += plain(long(d - DateSerial(Year(d), 1, 1)) + 1);
            else if (n <= 3) out += two(Year(d) % 100);
            else out += plain(Year(d));
            break;
        case u'H': {
            int h = Hour(d);
            if (twelve) {
                h %= 12;
                if (h == 0) h = 12;
            }
            out += n == 1 ? plain(h) : two(h);
            break;
        }
        case u'N': out += n == 1 ? plain(Minute(d)) : two(Minute(d)); break;
        case u'S': out += n == 1 ? plain(Second(d)) : two(Second(d)); break;
        case u'T':
            if (n >= 5) out += localePicture(d, loc.longTime);
            else out += String(n, pattern[i]);
            break;
        case u'W': out += plain(Weekday(d)); break;
        // August gives (8 - 1) / 3 + 1 = 3.
        case u'Q': out += plain((Month(d) - 1) / 3 + 1); break;
        case u'/': out += String(n, loc.dateSeparator); break;
        case u':': out += String(n, u':'); break;
        default: out += pattern.substr(i, n); break;
        }
        // Colons and blanks keep the flag, so h:mm and h mm both give minutes; any other code or
        // text reaching this point clears it.
        if (c == u'H') lastWasHour = true;
        else if (c != u':' && c != u' ') lastWasHour = false;
        i += n;
    }
    return out;
}

}  // namespace

String Format(double value, const String& pattern) {
    String name = UCase(pattern);
    if (pattern.empty() || name == u"GENERAL NUMBER") return CStr(value);
    if (name == u"FIXED") return Format(value, u"0.00");
    if (name == u"STANDARD") return Format(value, u"#,##0.00");
    if (name == u"PERCENT") return Format(value, u"0.00%");
    if (name == u"YES/NO") return value != 0 ? u"Yes" : u"No";
    if (name == u"TRUE/FALSE") return value != 0 ? u"True" : u"False";
    if (name == u"ON/OFF") return value != 0 ? u"On" : u"Off";
    std::vector<String> parts = sections(pattern);
    // The third section is chosen by the rounded value, so under 0.00;-0.00;none the value 0.004
    // already prints that section's text.
    if (parts.size() >= 3 && !parts[2].empty() && isZeroAt(value, parts[0])) return numberSection(0, parts[2]);
    if (value < 0) {
        // The second section gets the value without its sign and must show the sign itself: -5
        // under 0;(0) is (5).
        if (parts.size() >= 2 && !parts[1].empty()) return numberSection(-value, parts[1]);
        // Without this, -0.004 under 0.00 would print a minus sign in front of zeros.
        if (isZeroAt(value, parts[0])) return numberSection(0, parts[0]);
        // The sign goes before the section's literals too, so a currency mark in the pattern
        // follows it.
        return u"-" + numberSection(-value, parts[0]);
    }
    return numberSection(value, parts[0]);
}

String FormatDate(Date value, const String& pattern) {
    const LocaleFormats& loc = UserLocale();
    String name = UCase(pattern);
    if (name == u"SHORT DATE") return localePicture(value, loc.shortDate);
    if (name == u"LONG DATE") return localePicture(value, u"dddd, MMMM d, yyyy");
    if (name == u"MEDIUM DATE") return localePicture(value, u"dd-MMM-yy");
    if (name == u"LONG TIME") return localePicture(value, loc.longTime);
    if (name == u"MEDIUM TIME") return localePicture(value, u"hh:mm tt");
    if (name == u"SHORT TIME") return localePicture(value, u"HH:mm");
    // DateText comes back here with Short Date and Long Time, which are answered above.
    if (name == u"GENERAL DATE" || pattern.empty()) return DateText(value);
    return customDate(value, pattern);
}

String Format(const String& value, const String& pattern) {
    // Numbers are tried first, so text that passes both tests is formatted as a number; text that
    // passes neither is returned unchanged.
    if (IsNumeric(value)) return Format(CDbl(value), pattern);
    if (IsDate(value)) return FormatDate(CDate(value), pattern);
    return value;
}

String FormatNumber(double value, int decimals, bool leadingDigit, bool groupDigits) {
    // Builds a picture for Format: two decimals with both flags set give #,##0.00, and without the
    // leading digit #,###.00, where 0.5 starts with the decimal sign. Zero or negative decimals
    // leave the point out and round to a whole number.
    String pattern = groupDigits ? u"#,##" : u"";
    pattern += leadingDigit ? u"0" : u"#";
    if (decimals > 0) pattern += u"." + String(size_t(decimals), u'0');
    return Format(value, pattern);
}

}  // namespace orvo::forms
