// Registry on a file-backed store: one REGEDIT4-like text file per hive
// (HKEY_CLASSES_ROOT.reg, HKEY_CURRENT_USER.reg, HKEY_LOCAL_MACHINE.reg,
// HKEY_USERS.reg) under $ORVO_REGISTRY_DIR, else $XDG_CONFIG_HOME/orvoview/registry/,
// else ~/.config/orvoview/registry/. Each change is written at once and
// atomically (temporary file, fsync, rename) under a lock file shared with
// other processes; a hive another process replaced is read again before use.
// A hive file that cannot be read (cut short, corrupt) is never overwritten:
// every call on that hive returns ERROR_BADDB until the file is mended.
// Access masks are accepted and not enforced.
#pragma once

#include <string>

#include "platform/win32/wintypes.h"

// Predefined keys keep their Windows values' low 32 bits; they are not table handles.
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;

using REGSAM = DWORD;
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// All return ERROR_SUCCESS or a Win32 error code (LONG), as Windows does.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM sam, PHKEY result);
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM sam, PHKEY result);
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR cls, DWORD options, REGSAM sam, void* security,
                     PHKEY result, LPDWORD disposition);
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR cls, DWORD options, REGSAM sam, void* security,
                     PHKEY result, LPDWORD disposition);
LONG RegCloseKey(HKEY key);
// REG_SZ data in the A form is ANSI text; in the W form UTF-16. Sizes in bytes with the null.
LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValueA(HKEY key, LPCSTR name);
LONG RegDeleteValueW(HKEY key, LPCWSTR name);
// Deletes a key without subkeys (ERROR_ACCESS_DENIED otherwise, as Windows).
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);
LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey);
// Deletes a key and everything below it.
LONG RegDeleteTreeA(HKEY key, LPCSTR subKey);
LONG RegDeleteTreeW(HKEY key, LPCWSTR subKey);
LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLen, LPDWORD reserved, LPSTR cls, LPDWORD clsLen,
                   FILETIME* lastWrite);
LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLen, LPDWORD reserved, LPWSTR cls, LPDWORD clsLen,
                   FILETIME* lastWrite);
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLen, LPDWORD reserved, LPDWORD type, LPBYTE data,
                   LPDWORD dataLen);
LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLen, LPDWORD reserved, LPDWORD type, LPBYTE data,
                   LPDWORD dataLen);

namespace orvo {
// The folder the store lives in now; tests point ORVO_REGISTRY_DIR elsewhere
// and call ReloadRegistry() to drop what was cached.
std::string RegistryDirectory();
void ReloadRegistry();
// Where a hive could not be read (cut short, corrupt): the reason, else empty.
std::string RegistryLoadError(HKEY hive);
// A hive that could not be read is left alone until this is asked: the file
// is copied beside itself ("<hive>.reg.bad", numbered when taken), what can
// be read from it is kept and written back, and writes work again. Returns
// the copy's path; empty when the hive was sound or the copy failed.
std::string RepairRegistryHive(HKEY hive);
// Deletes the temporary files of saves that a killed process left
// ("<hive>.reg.tmp.<pid>" of a process that no longer runs). Returns how many.
int RemoveStaleRegistryTemporaries();
// Changes whenever what the hive holds may have changed (a write in this
// process, or the file read in again): look-ups keyed on it may be kept.
uint64_t RegistryGeneration(HKEY hive);
}  // namespace orvo
