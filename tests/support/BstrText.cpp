/*
 * Converts between UTF-8 and BSTR through UTF-16, taking a BSTR's length from SysStringLen, not a
 * terminator.
 */
#include "support/BstrText.h"

#include "platform/win32/winnls.h"

namespace orvo_test {

orvo::com::Bstr MakeBstr(std::string_view utf8) { return orvo::com::Bstr(orvo::Utf16FromUtf8(std::string(utf8))); }

std::string Utf8(BSTR text) {
    return text ? orvo::Utf8FromUtf16(std::u16string(text, SysStringLen(text))) : std::string();
}

}  // namespace orvo_test
