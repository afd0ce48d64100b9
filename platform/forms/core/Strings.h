// String functions with the runtime's 1-based positions on UTF-16 text.
// Bad arguments (start below 1, negative lengths) raise error 5.
#pragma once

#include <string>
#include <vector>

#include "platform/forms/core/Err.h"

namespace orvo::forms {

enum CompareMethod { vbBinaryCompare = 0, vbTextCompare = 1 };

long Len(const String& s);
String Left(const String& s, long length);
String Right(const String& s, long length);
// length < 0: to the end.
String Mid(const String& s, long start, long length = -1);
// 1-based position of find at or after start, 0 when absent; an empty find gives start.
long InStr(long start, const String& s, const String& find, CompareMethod compare = vbBinaryCompare);
long InStr(const String& s, const String& find, CompareMethod compare = vbBinaryCompare);
// Searches backwards from start (-1: the end).
long InStrRev(const String& s, const String& find, long start = -1, CompareMethod compare = vbBinaryCompare);
// Spaces only, as the runtime trims.
String LTrim(const String& s);
String RTrim(const String& s);
String Trim(const String& s);
String UCase(const String& s);
String LCase(const String& s);
// count < 0: every occurrence; start cuts the result as the runtime does.
String Replace(const String& s, const String& find, const String& with, long start = 1, long count = -1,
               CompareMethod compare = vbBinaryCompare);
// An empty text gives no parts; limit < 0: no limit.
std::vector<String> Split(const String& s, const String& delimiter = u" ", long limit = -1);
String Join(const std::vector<String>& parts, const String& delimiter = u" ");
String Space(long count);
String StringOf(long count, char16_t c);
long StrComp(const String& a, const String& b, CompareMethod compare = vbBinaryCompare);
// The ANSI code page's character for a byte, and back ("?" for what the page lacks).
String Chr(int code);
int Asc(const String& s);
String ChrW(int code);
int AscW(const String& s);

// Conversions to and from the text forms the rest of the code uses.
String FromUtf8(const std::string& text);
std::string ToUtf8(const String& text);
String FromAnsi(const std::string& bytes);
std::string ToAnsi(const String& text);

}  // namespace orvo::forms
