/*
 * Implements the runtime's text functions on UTF-16 strings, counting positions in code units from
 * 1. Arguments are checked before any work starts. Text comparison folds both sides and searches
 * the folded copies, then applies the positions found to the original text, so it counts on
 * folding to keep the length.
 */
#include "platform/forms/core/Strings.h"

#include <cwctype>
#include <locale.h>

#include "platform/win32/casefold.h"
#include "platform/win32/winnls.h"

namespace orvo::forms {

namespace {

void checkStart(long start) {
    if (start < 1) Raise(errInvalidCall);
}

void checkLength(long length) {
    if (length < 0) Raise(errInvalidCall);
}

String folded(const String& s, CompareMethod compare) { return compare == vbTextCompare ? orvo::FoldCase(s) : s; }

}  // namespace

long Len(const String& s) { return long(s.size()); }

String Left(const String& s, long length) {
    checkLength(length);
    return s.substr(0, size_t(length));
}

String Right(const String& s, long length) {
    checkLength(length);
    // Returning early keeps the subtraction below from wrapping.
    if (size_t(length) >= s.size()) return s;
    return s.substr(s.size() - size_t(length));
}

String Mid(const String& s, long start, long length) {
    checkStart(start);
    if (size_t(start) > s.size()) return {};
    return length < 0 ? s.substr(size_t(start - 1)) : s.substr(size_t(start - 1), size_t(length));
}

long InStr(long start, const String& s, const String& find, CompareMethod compare) {
    checkStart(start);
    // This comes before the test for an empty find, so an empty text gives 0 whatever is sought.
    if (size_t(start) > s.size()) return 0;
    if (find.empty()) return start;
    size_t at = folded(s, compare).find(folded(find, compare), size_t(start - 1));
    return at == String::npos ? 0 : long(at + 1);
}

long InStr(const String& s, const String& find, CompareMethod compare) { return InStr(1, s, find, compare); }

long InStrRev(const String& s, const String& find, long start, CompareMethod compare) {
    if (start == 0 || start < -1) Raise(errInvalidCall);
    if (start == -1) start = long(s.size());
    if (size_t(start) > s.size()) return 0;
    if (find.empty()) return start;
    if (find.size() > size_t(start)) return 0;
    // The whole match must end at or before start. For "bc" in "abcabc" from 5 the search begins
    // at index 3, passes over the match at 4 and returns 2.
    size_t at = folded(s, compare).rfind(folded(find, compare), size_t(start) - find.size());
    return at == String::npos ? 0 : long(at + 1);
}

String LTrim(const String& s) {
    size_t i = s.find_first_not_of(u' ');
    return i == String::npos ? String() : s.substr(i);
}

String RTrim(const String& s) {
    size_t i = s.find_last_not_of(u' ');
    return i == String::npos ? String() : s.substr(0, i + 1);
}

String Trim(const String& s) { return LTrim(RTrim(s)); }

String UCase(const String& s) { return orvo::FoldCase(s); }

String LCase(const String& s) {
    // Made once and kept for the life of the process. If it cannot be made, only ASCII letters
    // change.
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    String out = s;
    for (char16_t& c : out) {
        if (c < 0x80) {
            if (c >= 'A' && c <= 'Z') c = char16_t(c - 'A' + 'a');
        } else if (utf8 && (c < 0xD800 || c >= 0xE000)) {
            wint_t l = towlower_l(wint_t(c), utf8);
            if (l < 0x10000) c = char16_t(l);
        }
    }
    return out;
}

String Replace(const String& s, const String& find, const String& with, long start, long count, CompareMethod compare) {
    checkStart(start);
    if (count < -1) Raise(errInvalidCall);
    if (size_t(start) > s.size()) return {};
    // Text before start is dropped from the result: replacing "b" by "x" in "abcabc" from 3 gives
    // "caxc".
    String rest = s.substr(size_t(start - 1));
    if (find.empty() || count == 0) return rest;
    String hay = folded(rest, compare), needle = folded(find, compare);
    String out;
    size_t from = 0;
    for (long done = 0; count < 0 || done < count; ++done) {
        size_t at = hay.find(needle, from);
        if (at == String::npos) break;
        // Matches are found in the folded copy but text is copied from rest, so untouched parts
        // keep their case. Inserted text is not searched again.
        out.append(rest, from, at - from).append(with);
        from = at + find.size();
    }
    return out.append(rest, from, String::npos);
}

std::vector<String> Split(const String& s, const String& delimiter, long limit) {
    std::vector<String> parts;
    if (s.empty() || limit == 0) return parts;
    // An empty delimiter would match without moving forward, and the loop below would not end.
    if (delimiter.empty()) return {s};
    size_t from = 0;
    // Stops one part short of the limit, leaving the remainder for the last: "a,b,c" with limit 2
    // gives "a" and "b,c".
    while (limit < 0 || long(parts.size()) < limit - 1) {
        size_t at = s.find(delimiter, from);
        if (at == String::npos) break;
        parts.push_back(s.substr(from, at - from));
        from = at + delimiter.size();
    }
    parts.push_back(s.substr(from));
    return parts;
}

String Join(const std::vector<String>& parts, const String& delimiter) {
    String out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += delimiter;
        out += parts[i];
    }
    return out;
}

String Space(long count) { return StringOf(count, u' '); }

String StringOf(long count, char16_t c) {
    checkLength(count);
    return String(size_t(count), c);
}

long StrComp(const String& a, const String& b, CompareMethod compare) {
    // Order follows the code units of the folded texts, not a language's sorting rules.
    int r = folded(a, compare).compare(folded(b, compare));
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

String Chr(int code) {
    if (code < 0 || code > 255) Raise(errInvalidCall);
    return orvo::ToUtf16(std::string(1, char(code)));
}

int Asc(const String& s) {
    if (s.empty()) Raise(errInvalidCall);
    std::string b = orvo::FromUtf16(s.substr(0, 1));
    return b.empty() ? '?' : uint8_t(b[0]);
}

String ChrW(int code) {
    if (code < -32768 || code > 65535) Raise(errInvalidCall);
    // Negative codes wrap to the upper half, so -1 gives 0xFFFF. AscW returns that as 65535, not
    // as -1.
    return String(1, char16_t(code & 0xFFFF));
}

int AscW(const String& s) {
    if (s.empty()) Raise(errInvalidCall);
    return s[0];
}

String FromUtf8(const std::string& text) { return orvo::Utf16FromUtf8(text); }
std::string ToUtf8(const String& text) { return orvo::Utf8FromUtf16(text); }
String FromAnsi(const std::string& bytes) { return orvo::ToUtf16(bytes); }
std::string ToAnsi(const String& text) { return orvo::FromUtf16(text); }

}  // namespace orvo::forms
