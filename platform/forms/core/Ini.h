// Private-profile (INI) reading with Windows' rules: sections and keys match
// case-insensitively and the first match wins; blanks around keys and values
// are dropped; a value wholly inside matching single or double quotes loses
// them; lines starting with ';' are comments (a ';' later in a line is text).
// The file is ANSI text; the W form converts.
#pragma once

#include "platform/win32/wintypes.h"

// A null section lists the sections, a null key the keys of the section,
// each ending in a NUL with one more at the end. Returns the characters
// copied, not counting the final NUL (size - 1, or size - 2 for a list, when
// cut short). A missing file, section or key gives the default, trailing
// blanks removed.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName);
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName);
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
