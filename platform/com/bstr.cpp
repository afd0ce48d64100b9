// BSTR: a 4-byte byte count, the UTF-16 characters, and a null character.
#include <cstdlib>
#include <cstring>

#include "platform/com/bstr.h"
#include "platform/com/com_internal.h"
#include "platform/com/oleauto.h"
#include "platform/win32/winnls.h"

namespace {

// Makes, measures and frees BSTRs, and holds the text helpers the COM sources share. The
// allocating functions end in AllocBytes, which puts the byte count just before the address it
// returns; the length and free functions step back four bytes to reach it, so they must be given
// only such pointers or null.
constexpr size_t kMaxBytes = 0x7FFFFFF0u;  // keeps the byte count and the null inside 32 bits

BSTR AllocBytes(const void* data, size_t bytes) {
    if (bytes > kMaxBytes) return nullptr;
    // For "ab" this is 4 + 4 + 2 + 1 = 11 bytes: the count 4, two characters, the null and a spare
    // byte. With an odd byte count the spare byte keeps a whole null character after the data.
    auto* block = static_cast<uint8_t*>(std::malloc(4 + bytes + sizeof(char16_t) + 1));
    if (!block) return nullptr;
    uint32_t count = uint32_t(bytes);
    std::memcpy(block, &count, 4);
    // Null data gives a zeroed string of the asked length for the caller to fill in.
    if (data) std::memcpy(block + 4, data, bytes);
    else std::memset(block + 4, 0, bytes);
    std::memset(block + 4 + bytes, 0, sizeof(char16_t) + 1);  // null, also after an odd byte count
    return reinterpret_cast<BSTR>(block + 4);
}

size_t Length(LPCOLESTR text) {
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

}  // namespace

BSTR SysAllocString(LPCOLESTR text) {
    if (!text) return nullptr;
    return AllocBytes(text, Length(text) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(LPCOLESTR text, UINT chars) {
    // Checked in characters, before the multiplication, so the byte size cannot wrap where size_t
    // is 32 bits.
    if (chars > kMaxBytes / sizeof(OLECHAR)) return nullptr;
    return AllocBytes(text, size_t(chars) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(LPCSTR bytes, UINT byteCount) { return AllocBytes(bytes, byteCount); }

void SysFreeString(BSTR text) {
    if (text) std::free(reinterpret_cast<uint8_t*>(text) - 4);
}

UINT SysStringByteLen(BSTR text) {
    if (!text) return 0;
    uint32_t count;
    std::memcpy(&count, reinterpret_cast<uint8_t*>(text) - 4, 4);
    return count;
}

// Rounds down: a string of 5 bytes has 2 characters.
UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

INT SysReAllocStringLen(BSTR* target, LPCOLESTR text, UINT chars) {
    if (!target) return FALSE;
    // Allocate before freeing: text may point into the old string.
    BSTR fresh = SysAllocStringLen(text, chars);
    // On failure the old string stays in place and still belongs to the caller.
    if (!fresh) return FALSE;
    SysFreeString(*target);
    *target = fresh;
    return TRUE;
}

INT SysReAllocString(BSTR* target, LPCOLESTR text) {
    if (!target) return FALSE;
    if (!text) {
        SysFreeString(*target);
        *target = nullptr;
        return TRUE;
    }
    return SysReAllocStringLen(target, text, UINT(Length(text)));
}

namespace orvo::com::internal {

// The platform's one UTF-8 conversion.
std::string Utf16ToUtf8(const char16_t* text, size_t length) {
    return orvo::Utf8FromUtf16(std::u16string(text, length));
}

std::string Utf16ToUtf8(const char16_t* text) { return text ? Utf16ToUtf8(text, Length(text)) : std::string(); }

std::u16string Utf8ToUtf16(const std::string& text) { return orvo::Utf16FromUtf8(text); }

bool EqualsNoCase(const char16_t* a, const char* b) {
    if (!a || !b) return false;
    for (;; ++a, ++b) {
        char16_t x = *a;
        // Through uint8_t, so a byte above 127 becomes 128 to 255 and is not sign-extended.
        char16_t y = char16_t(uint8_t(*b));
        if (x >= 'A' && x <= 'Z') x = char16_t(x + 32);
        if (y >= 'A' && y <= 'Z') y = char16_t(y + 32);
        if (x != y) return false;
        // Both characters are equal here, so a null means both texts ended together.
        if (!x) return true;
    }
}

// Empty text gives an empty BSTR, not null; null means the allocation failed.
BSTR AllocBstr(const std::string& utf8) {
    std::u16string w = Utf8ToUtf16(utf8);
    return SysAllocStringLen(w.data(), UINT(w.size()));
}

}  // namespace orvo::com::internal

namespace orvo::com {

// Uses the stored length, so null characters inside the text are passed on to the conversion.
std::string Ansi(BSTR text) { return text ? orvo::FromUtf16(std::u16string(text, SysStringLen(text))) : std::string(); }

}  // namespace orvo::com
