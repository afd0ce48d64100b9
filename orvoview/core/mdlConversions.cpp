/*
 * Turns texts from forms and files into numbers, dates and codes, and back into display text.
 * Steps that can raise run inside forms::Trap, and a failure becomes a fallback value instead of
 * an error for the caller. The date, time and NzLong routines also clear Err afterwards, because
 * LogError and ShowError report whatever Err still holds. The date check is layered: GetDate calls
 * IsDateMy, which first tidies the text through CorrectDotInDate.
 */
#include "orvoview/core/mdlConversions.h"

#include <algorithm>

#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Format.h"
#include "platform/forms/core/Strings.h"

namespace orvoview {
namespace forms = orvo::forms;

namespace {

String Without(String s, char16_t c) {
    s.erase(std::remove(s.begin(), s.end(), c), s.end());
    return s;
}

String Replaced(String s, char16_t from, char16_t to) {
    std::replace(s.begin(), s.end(), from, to);
    return s;
}

// 1-based character of a text, 0 past its end.
char16_t CharAt(const String& s, size_t position) {
    // position is unsigned, so 0 needs its own test before the subtraction.
    return position >= 1 && position <= s.size() ? s[position - 1] : 0;
}

}  // namespace

int32_t MinLong(int32_t a, int32_t b) { return b < a ? b : a; }
int32_t MaxLong(int32_t a, int32_t b) { return b < a ? a : b; }

String ReplaceChar(const String& text, const String& find, const String& replacement) {
    if (find.empty()) return text;
    String out;
    for (char16_t c : text) {
        if (c != find[0]) out += c;
        else if (!replacement.empty()) out += replacement[0];
    }
    return out;
}

double ValLocale(const String& value) {
    String s = value;
    const size_t c = s.rfind(u',');
    const size_t d = s.rfind(u'.');
    const bool hasComma = c != String::npos, hasPoint = d != String::npos;
    if (hasComma && !hasPoint) {
        // Counted before the replacement, which leaves no commas to count. "1,234,567" has two, so
        // they are thousands separators and go; the single one in "12,5" becomes the decimal
        // point.
        const bool several = std::count(s.begin(), s.end(), u',') > 1;
        s = Replaced(s, u',', u'.');
        if (several) s = Without(s, u'.');
    } else if (hasPoint && !hasComma) {
        if (std::count(s.begin(), s.end(), u'.') > 1) s = Without(s, u'.');
    } else if (hasComma && hasPoint) {
        // With both present, the later separator is the decimal one. In "1.234,5" the comma comes
        // last: the points go first, giving "1234,5", and only then does the comma become a point.
        s = c < d ? Without(s, u',') : Replaced(Without(s, u'.'), u',', u'.');
    }
    double result = 0;
    if (!forms::Trap([&] { result = forms::Val(s); })) return 0;
    return result;
}

String SexCodeToLetter(long code) {
    switch (code) {
    case 1: return u"m";
    case 2: return u"f";
    case 3: return u"o";
    default: return {};
    }
}

int16_t SexLetterToCode(const String& text) {
    const String t = forms::LCase(forms::Trim(text));
    if (t.empty()) return 0;
    if (t == u"f" || t == u"\u017e" || t == u"z") return 2;
    if (t == u"m") return 1;
    // Other non-blank text, "o" included, counts as 3, which SexCodeToLetter turns back into "o".
    return 3;
}

// A number of a date or time text; a part the text does not reach reads 0
// (DICOM times may stop after the hour or the minutes: "10", "1015").
namespace {
int TimePart(const String& text, int start, int length) {
    const String part = forms::Mid(text, start, length);
    // A missing part is caught here, before CInt sees an empty text.
    return part.empty() ? 0 : forms::CInt(part);
}
}  // namespace

String TextToDate(const String& text) {
    String result;
    // Failing silently leaves no error behind for the next report.
    if (!forms::Trap([&] {
            // The fifth character picks the layout: "2024.03.15" has its month at 6 and day at 9,
            // "20240315" at 5 and 7.
            const bool dotted = CharAt(text, 5) == u'.';
            const int year = forms::CInt(forms::Mid(text, 1, 4));
            const int month = forms::CInt(forms::Mid(text, dotted ? 6 : 5, 2));
            const int day = forms::CInt(forms::Mid(text, dotted ? 9 : 7, 2));
            // Leaves only the lambda; Trap reports success and result stays empty.
            if (year < 1800) return;
            result = forms::FormatDate(forms::DateSerial(year, month, day), u"Short Date");
        }))
        forms::Err().Clear();
    return result;
}

String TextToTime(const String& text) {
    String result;
    if (!forms::Trap([&] {
            const bool colons = CharAt(text, 3) == u':';
            // The hour goes straight to CInt, so unlike minutes and seconds it must be present.
            // "1015" gives hour 10, minute 15 and, with nothing at position 5, second 0.
            const int hour = forms::CInt(forms::Mid(text, 1, 2));
            const int minute = TimePart(text, colons ? 4 : 3, 2);
            const int second = TimePart(text, colons ? 7 : 5, 2);
            result = forms::FormatDate(forms::TimeSerial(hour, minute, second), u"Long Time");
        }))
        forms::Err().Clear();
    return result;
}

// Changes the caller's text as well as returning it: "15.3.2024. 10:20" becomes "15.3.2024 10:20".
String CorrectDotInDate(String& value) {
    value = forms::Trim(value);
    if (!value.empty() && value.back() == u'.') value.pop_back();
    const size_t blank = value.find(u' ');
    if (blank != String::npos && blank >= 1 && value[blank - 1] == u'.') value.erase(blank - 1, 1);
    return value;
}

bool IsDateMy(String& value) {
    CorrectDotInDate(value);
    bool result = false;
    if (!forms::Trap([&] { result = forms::IsDate(value); })) {
        // Logged before Err is cleared, since the log line takes its number and description from
        // Err.
        LogError(u"mdlConversions.IsDateMy E:" + value);
        forms::Err().Clear();
        return false;
    }
    return result;
}

String GetDate(const String& value) {
    if (value.empty()) return {};
    // IsDateMy edits its argument, so it gets a copy and a text that is no date can be returned
    // untouched.
    String v = value;
    if (!IsDateMy(v)) return value;
    String result;
    if (!forms::Trap([&] {
            if (forms::Val(v) != 0) result = forms::DateText(forms::CDate(v));
        })) {
        LogError(u"GEtDate");
        forms::Err().Clear();
    }
    return result;
}

int32_t NzLong(const std::optional<String>& value, int32_t def) {
    if (!value) return def;
    int32_t result = def;
    if (!forms::Trap([&] { result = forms::CLng(*value); })) {
        forms::Err().Clear();
        return def;
    }
    return result;
}

bool IsNumericKey(int16_t key) { return key == 8 || (key >= 44 && key <= 46) || (key >= 48 && key <= 57); }

// Serves two events: a key press leaves text and cancel alone, and validation ignores the key.
// cancel is only ever set to true, so the caller must start it at false.
void NumericKeyFilter(String& text, const String& dataFormat, int16_t& key, bool& cancel) {
    if (key != 0) {
        if (!IsNumericKey(key)) key = 0;
        return;
    }
    if (!forms::IsNumeric(text)) {
        cancel = true;
        return;
    }
    String formatted = forms::Format(text, dataFormat);
    // A format with optional decimals can leave a bare separator, as in "5." for 5.
    if (!formatted.empty() && (formatted.back() == u'.' || formatted.back() == u',')) formatted.pop_back();
    text = formatted;
}

}  // namespace orvoview
