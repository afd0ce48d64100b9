// Helpers shared by the COM runtime's sources (not for callers).
#pragma once

#include <string>

#include "platform/com/oleauto.h"

namespace orvo::com::internal {
std::string Utf16ToUtf8(const char16_t* text, size_t length);
std::string Utf16ToUtf8(const char16_t* text);  // null gives ""
std::u16string Utf8ToUtf16(const std::string& text);
// Case-insensitive equality of ASCII letters (names of members and keys).
bool EqualsNoCase(const char16_t* a, const char* b);
BSTR AllocBstr(const std::string& utf8);
// Integers, reals, VT_BOOL, VT_DATE and VT_CY: values a VARIANT holds without owning anything.
bool IsNumericVariantType(VARTYPE vt);
}  // namespace orvo::com::internal
