// GUIDs as COM lays them out, and their "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" text form.
#pragma once

#include <cstring>

#include "platform/win32/wintypes.h"

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16);
using IID = GUID;
using CLSID = GUID;
using CATID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using LPGUID = GUID*;
using LPCLSID = CLSID*;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }

inline constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_NULL = GUID_NULL;
inline constexpr CLSID CLSID_NULL = GUID_NULL;

// Parses "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (braces required, hex case-free).
HRESULT CLSIDFromString(LPCWSTR text, LPCLSID clsid);
HRESULT IIDFromString(LPCWSTR text, IID* iid);
// Writes the braced upper-case form (39 characters with the null); returns the
// characters written including the null, or 0 when the buffer is too small.
int StringFromGUID2(REFGUID guid, LPWSTR buffer, int chars);

namespace orvo::com {
// Helpers for our own code: parse/format the braced form in 8-bit text.
bool GuidFromText(const char* text, GUID* guid);
void GuidToText(REFGUID guid, char out[39]);
bool GuidFromText16(const char16_t* text, GUID* guid);
}  // namespace orvo::com
