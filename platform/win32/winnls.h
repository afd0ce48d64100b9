// Code pages. CP_ACP is Windows-1252, or Windows-1250 when the language is
// Croatian or Slovenian (SetAnsiCodePage); conversions go through iconv.
#pragma once

#include <string>

#include "platform/win32/wintypes.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MB_PRECOMPOSED = 0x1;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;
constexpr DWORD WC_COMPOSITECHECK = 0x200;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x400;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;

// As Windows: srcLen -1 converts through the terminating null (counted);
// dstLen 0 returns the size needed; 0 with GetLastError on failure
// (ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_PARAMETER for an unknown page,
// ERROR_NO_UNICODE_TRANSLATION with MB_ERR_INVALID_CHARS).
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLen, LPSTR dst, int dstLen, LPCSTR defaultChar,
                        BOOL* usedDefaultChar);
UINT GetACP();
BOOL IsValidCodePage(UINT codePage);

// Platform settings, not Win32: the page CP_ACP stands for (1252 or 1250; any
// single-byte page is accepted). Until set, 1250 when LC_ALL/LC_CTYPE/LANG
// names Croatian or Slovenian, else 1252.
void SetAnsiCodePage(UINT codePage);

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr DWORD LOCALE_ILANGUAGE = 0x0001;
constexpr DWORD LOCALE_SDECIMAL = 0x000E;
constexpr DWORD LOCALE_STHOUSAND = 0x000F;
constexpr DWORD LOCALE_SENGLANGUAGE = 0x1001;
constexpr DWORD LOCALE_SISO639LANGNAME = 0x0059;
LCID GetUserDefaultLCID();
LANGID GetUserDefaultLangID();
// Serves LOCALE_SENGLANGUAGE, LOCALE_ILANGUAGE (hex LANGID), LOCALE_SDECIMAL,
// LOCALE_STHOUSAND and LOCALE_SISO639LANGNAME; others fail with ERROR_INVALID_FLAGS.
int GetLocaleInfoA(LCID locale, DWORD type, LPSTR data, int size);

namespace orvo {
// Whole-string conversions on top of the calls above; lossy characters become
// the page's default character. codePage 0 is the ANSI page.
std::u16string ToUtf16(const std::string& bytes, UINT codePage = CP_ACP);
std::string FromUtf16(const std::u16string& text, UINT codePage = CP_ACP);
std::string Utf8FromUtf16(const std::u16string& text);
std::u16string Utf16FromUtf8(const std::string& text);
// A Windows file name to the file system's: ANSI page (or UTF-16) to UTF-8,
// and '\\' to '/', since Windows code joins paths with backslashes.
std::string FileNameFromAnsi(LPCSTR name);
std::string FileNameFromWide(LPCWSTR name);
// A wide name for the 8-bit file APIs: the file system's name behind a mark
// (a control character no Windows name holds), which FileNameFromAnsi takes
// as it stands, so names the ANSI page cannot hold still open.
constexpr char kFileSystemNameMark = '\x01';
std::string AnsiFileNameFromWide(LPCWSTR name);
}  // namespace orvo
