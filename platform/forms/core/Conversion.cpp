/*
 * Converts between numbers and text and between number types. Text parsing gathers an ASCII form
 * with scanDecimal and hands it to parseAscii, or sends "&" forms to radixValue; Val accepts a
 * leading number where CDbl demands that the whole text fit. The integer conversions share
 * roundEven and check the range after rounding. Number text comes from numberText with a point,
 * which CStr and CStrSingle then replace with the user's decimal separator.
 */
#include "platform/forms/core/Conversion.h"

#include <charconv>
#include <cerrno>
#include <cfenv>
#include <cstdlib>
#include <locale.h>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/forms/core/Locale.h"
#include "platform/forms/core/Strings.h"

namespace orvo::forms {

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int digitValue(char16_t c, int base) {
    int v = c >= u'0' && c <= u'9'   ? c - u'0'
            : c >= u'a' && c <= u'f' ? c - u'a' + 10
            : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                     : 99;
    return v < base ? v : -1;
}

// "&H.." / "&O.." after the '&': 16-bit when it fits in 4 hex (6 octal) digits, else 32-bit.
double radixValue(const String& digits, int base) {
    uint64_t v = 0;
    for (char16_t c : digits) {
        v = v * uint64_t(base) + uint64_t(digitValue(c, base));
        // Checking after each digit keeps v far below the 64-bit limit, however long the text is.
        if (v > 0xFFFFFFFFull) Raise(errOverflow);
    }
    // The digit count matters as well as the value: "FFFF" gives -1, while "0FFFF" has five digits
    // and gives 65535.
    if (v <= 0xFFFF && digits.size() <= (base == 16 ? 4u : 6u)) return double(int16_t(uint16_t(v)));
    return double(int32_t(uint32_t(v)));
}

double parseAscii(const std::string& text) {
    // A fixed "C" locale makes strtod expect a point even if the process locale uses a comma. It
    // is created once and kept.
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    errno = 0;
    double v = strtod_l(text.c_str(), nullptr, c);
    // Underflow reads as zero; overflow is the runtime's error 6.
    if (errno == ERANGE) {
        // ERANGE covers both ends: overflow returns a huge value, underflow a tiny one.
        if (std::fabs(v) > 1) Raise(errOverflow);
        return 0;
    }
    return v;
}

// Digits, '.' and exponent of a number already free of blanks and grouping.
// Returns the consumed length; out gets the ASCII form.
size_t scanDecimal(const String& s, size_t i, char16_t point, std::string& out) {
    size_t start = i;
    size_t signAt = out.size();
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        if (s[i] == u'-') out += '-';
        ++i;
    }
    bool digits = false;
    while (i < s.size() && isDigit(s[i])) out += char(s[i++]), digits = true;
    if (i < s.size() && s[i] == point) {
        out += '.';
        ++i;
        while (i < s.size() && isDigit(s[i])) out += char(s[i++]), digits = true;
    }
    if (!digits) {
        // A lone sign or point is no number. Taking back what was added leaves out empty, which is
        // how the callers recognise failure.
        out.resize(signAt);
        return start;
    }
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E' || s[i] == u'd' || s[i] == u'D')) {
        // The exponent is read ahead with j and accepted only if it has digits. For "12e" the scan
        // ends after "12", so Val gives 12 and CDbl raises a type mismatch. A "d" exponent is
        // written as "e" for strtod.
        size_t j = i + 1;
        std::string exp = "e";
        if (j < s.size() && (s[j] == u'+' || s[j] == u'-')) exp += char(s[j++]);
        bool expDigits = false;
        while (j < s.size() && isDigit(s[j])) exp += char(s[j++]), expDigits = true;
        if (expDigits) {
            out += exp;
            i = j;
        }
    }
    return i;
}

String ascii(const std::string& s) { return String(s.begin(), s.end()); }

String numberText(double value, int digits) {
    // Negative zero also compares equal to 0, so it never shows as "-0".
    if (value == 0) return u"0";
    char buf[64];
    // The general format drops trailing zeros and rounds to the given digits: 0.1 + 0.2 shows as
    // 0.3 at 15 digits.
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
    std::string s(buf, r.ptr);
    size_t e = s.find('e');
    if (e != std::string::npos) {
        // 1e+20 -> 1E+20, the runtime's way.
        s[e] = 'E';
    }
    return ascii(s);
}

double roundEven(double value) {
    // nearbyint honours the rounding mode, which is to-nearest-even unless someone changed it.
    if (std::fegetround() != FE_TONEAREST) {
        // A tie goes to the even neighbour: 2.5 has floor 2, which is even and stays, while 3.5
        // has floor 3 and moves up to 4.
        double f = std::floor(value), d = value - f;
        return d > 0.5 || (d == 0.5 && std::fmod(f, 2) != 0) ? f + 1 : f;
    }
    return std::nearbyint(value);
}

}  // namespace

double Val(const String& text) {
    // Plain digits (a control's tag, a list position), the common case, read directly.
    if (!text.empty() && text.size() <= 15) {
        // Fifteen digits at most fit in int64_t and are also exact in a double, so this path loses
        // nothing.
        int64_t n = 0;
        bool digits = true;
        for (char16_t c : text) {
            if (c < u'0' || c > u'9') {
                digits = false;
                break;
            }
            n = n * 10 + (c - u'0');
        }
        if (digits) return double(n);
    }
    String s;
    s.reserve(text.size());
    for (char16_t c : text)
        if (!isBlank(c)) s += c;
    if (s.size() >= 2 && s[0] == u'&') {
        // A digit straight after "&" also means octal: "&17" gives 15, and "&18" stops at the 8
        // and gives 1.
        int base = (s[1] == u'h' || s[1] == u'H') ? 16 : (s[1] == u'o' || s[1] == u'O') ? 8 : isDigit(s[1]) ? 8 : 0;
        if (base == 0) return 0;
        size_t i = isDigit(s[1]) ? 1 : 2, j = i;
        while (j < s.size() && digitValue(s[j], base) >= 0) ++j;
        return radixValue(s.substr(i, j - i), base);
    }
    std::string ascii;
    scanDecimal(s, 0, u'.', ascii);
    return ascii.empty() ? 0 : parseAscii(ascii);
}

int32_t RoundHalfEven(double value) {
    if (!std::isfinite(value)) return 0;
    const double r = roundEven(value);
    // The limits are tested before the cast, because converting an out-of-range double to an
    // integer is undefined.
    if (r >= 2147483647.0) return INT32_MAX;
    if (r <= -2147483648.0) return INT32_MIN;
    return int32_t(r);
}

int16_t CInt(double value) {
    double r = roundEven(value);
    // The range is tested after rounding, so 32767.4 fits and 32767.5 overflows. The negated form
    // also catches NaN, for which both comparisons are false; CLng and CByte do the same.
    if (!(r >= -32768 && r <= 32767)) Raise(errOverflow);
    return int16_t(r);
}

int32_t CLng(double value) {
    double r = roundEven(value);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) Raise(errOverflow);
    return int32_t(r);
}

uint8_t CByte(double value) {
    double r = roundEven(value);
    if (!(r >= 0 && r <= 255)) Raise(errOverflow);
    return uint8_t(r);
}

double Round(double value, int decimals) {
    if (decimals < 0 || decimals > 22) Raise(errInvalidCall);
    if (decimals == 0) return roundEven(value);
    double scale = std::pow(10.0, decimals);
    double scaled = value * scale;
    // If scaling overflows, the value is returned unrounded; NaN and infinities leave here too.
    // Otherwise 0.125 at 2 decimals becomes 12.5, then 12, then 0.12.
    if (!std::isfinite(scaled)) return value;
    return roundEven(scaled) / scale;
}

double Int(double value) { return std::floor(value); }
double Fix(double value) { return std::trunc(value); }

int32_t IntDiv(double a, double b) {
    // Rounding comes before the zero test, so a divisor of 0.4 raises division by zero. 7.5 by 2.5
    // becomes 8 by 2 and gives 4.
    int32_t x = CLng(a), y = CLng(b);
    if (y == 0) Raise(errDivisionByZero);
    // This quotient would be 2147483648, one more than int32_t holds.
    if (x == INT32_MIN && y == -1) Raise(errOverflow);
    return x / y;
}

double CDbl(const String& text) {
    String s = Trim(text);
    while (!s.empty() && isBlank(s.back())) s.pop_back();
    while (!s.empty() && isBlank(s.front())) s.erase(0, 1);
    if (s.size() >= 3 && s[0] == u'&') {
        int base = (s[1] == u'h' || s[1] == u'H') ? 16 : (s[1] == u'o' || s[1] == u'O') ? 8 : 0;
        // Unlike Val, a radix letter is required here: "&17" is a type mismatch.
        if (base == 0) Raise(errTypeMismatch);
        for (size_t i = 2; i < s.size(); ++i)
            if (digitValue(s[i], base) < 0) Raise(errTypeMismatch);
        return radixValue(s.substr(2), base);
    }
    const LocaleFormats& loc = UserLocale();
    // Grouping separators are ignored in the whole part, as the runtime does.
    String plain;
    bool seenPoint = false;
    for (char16_t c : s) {
        if (c == loc.decimal) seenPoint = true;
        // With "," as grouping and "." as decimal, "1,234.5" becomes "1234.5". In "1.2,3" the
        // comma comes after the point, is kept, and makes the scan stop early.
        if (c == loc.thousands && !seenPoint && loc.thousands != loc.decimal) continue;
        plain += c;
    }
    std::string ascii;
    size_t end = scanDecimal(plain, 0, loc.decimal, ascii);
    // Anything left over after the number, as in "12abc", is an error, and so is empty text.
    if (ascii.empty() || end != plain.size()) Raise(errTypeMismatch);
    return parseAscii(ascii);
}

int16_t CInt(const String& text) { return CInt(CDbl(text)); }
int32_t CLng(const String& text) { return CLng(CDbl(text)); }

bool IsNumeric(const String& text) {
    try {
        // Runs the real conversion, so text that CDbl rejects for overflow, such as "1e999", is
        // not numeric either.
        CDbl(text);
        return true;
    } catch (const RuntimeError&) {
        return false;
    }
}

bool CBool(const String& text) {
    String t = UCase(Trim(text));
    if (t == u"TRUE") return true;
    if (t == u"FALSE") return false;
    // No rounding to an integer takes place, so "0.5" is true.
    return CDbl(text) != 0;
}

String CStr(double value) {
    String s = numberText(value, 15);
    for (char16_t& c : s)
        if (c == u'.') c = UserLocale().decimal;
    return s;
}

String CStrSingle(float value) {
    // Seven digits hide the noise of widening a float: 0.1f shows as 0.1, not 0.100000001490116.
    String s = numberText(double(value), 7);
    for (char16_t& c : s)
        if (c == u'.') c = UserLocale().decimal;
    return s;
}

String CStr(long value) { return ascii(std::to_string(value)); }
String CStr(int value) { return ascii(std::to_string(value)); }
String CStr(bool value) { return value ? u"True" : u"False"; }

String Str(double value) {
    String s = numberText(value, 15);
    // The space stands where a minus sign would be: 5 gives " 5" and -5 gives "-5".
    return value >= 0 ? u" " + s : s;
}

String Hex(long value) {
    char buf[16];
    // Only the low 32 bits are shown, so -1 gives "FFFFFFFF".
    snprintf(buf, sizeof buf, "%X", unsigned(uint32_t(value)));
    return ascii(buf);
}

String Oct(long value) {
    char buf[16];
    // Thirty-two bits need at most 11 octal digits, which fits the buffer; -1 gives "37777777777".
    snprintf(buf, sizeof buf, "%o", unsigned(uint32_t(value)));
    return ascii(buf);
}

}  // namespace orvo::forms
