/*
 * Converts GUIDs between their 16-byte struct and the braced text form. One pattern-driven parser
 * serves both 8-bit and 16-bit text: each wrapper passes it a function that yields the character
 * at an index, or zero past the end. The global functions at the bottom put their own null and
 * buffer-size rules on top of these helpers.
 */
#include "platform/com/guid.h"

#include <cstdio>

namespace {

int HexDigit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads exactly the braced 38-character form from characters given by at(i).
template <class At>
bool ParseBraced(At at, GUID* guid) {
    static const char kPattern[] = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    uint8_t bytes[16];
    int nibble = 0;
    for (int i = 0; kPattern[i]; ++i) {
        int c = at(i);
        if (kPattern[i] != 'X') {
            if (c != kPattern[i]) return false;
            continue;
        }
        int v = HexDigit(c);
        if (v < 0) return false;
        // The first digit of a pair is the high half and also initialises the byte: A5 stores
        // 0xA0, then ORs in 5.
        if (nibble % 2 == 0) bytes[nibble / 2] = uint8_t(v << 4);
        else bytes[nibble / 2] |= uint8_t(v);
        ++nibble;
    }
    // Position 38 must be the terminator, so trailing text is refused. The output is written only
    // after this check, so a failed parse leaves it untouched.
    if (at(38) != 0) return false;
    // Assembled from the most significant byte down, so the text 01020304 gives 0x01020304 on any
    // byte order.
    guid->Data1 = DWORD(bytes[0]) << 24 | DWORD(bytes[1]) << 16 | DWORD(bytes[2]) << 8 | bytes[3];
    guid->Data2 = WORD(bytes[4] << 8 | bytes[5]);
    guid->Data3 = WORD(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i) guid->Data4[i] = bytes[8 + i];
    return true;
}

}  // namespace

namespace orvo::com {

bool GuidFromText(const char* text, GUID* guid) {
    if (!text || !guid) return false;
    // Stop at the first null so reads never pass the end.
    size_t len = 0;
    while (len < 39 && text[len]) ++len;
    return ParseBraced([&](int i) { return size_t(i) < len ? int(uint8_t(text[i])) : 0; }, guid);
}

void GuidToText(REFGUID g, char out[39]) {
    std::snprintf(out, 39, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1), unsigned(g.Data2),
                  unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
}

bool GuidFromText16(const char16_t* text, GUID* guid) {
    if (!text || !guid) return false;
    size_t len = 0;
    while (len < 39 && text[len]) ++len;
    // Non-ASCII characters become 0xFFFF, which matches neither a hex digit nor the pattern's
    // punctuation.
    return ParseBraced([&](int i) { return size_t(i) < len ? int(text[i] < 128 ? text[i] : 0xFFFF) : 0; }, guid);
}

}  // namespace orvo::com

HRESULT IIDFromString(LPCWSTR text, IID* iid) {
    if (!iid) return E_INVALIDARG;
    // Null text succeeds as GUID_NULL here, although the helper below would refuse it.
    if (!text) {
        *iid = GUID_NULL;
        return S_OK;
    }
    return orvo::com::GuidFromText16(text, iid) ? S_OK : E_INVALIDARG;
}

int StringFromGUID2(REFGUID guid, LPWSTR buffer, int chars) {
    if (!buffer || chars < 39) return 0;
    char text[39];
    orvo::com::GuidToText(guid, text);
    for (int i = 0; i < 39; ++i) buffer[i] = char16_t(text[i]);
    return 39;
}
