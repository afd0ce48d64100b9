// Shell path helpers on Windows-style strings ('\\' and '/' both separate).
#pragma once

#include "platform/win32/wintypes.h"

// Declares path-editing and path-query functions in pairs: the A form works on 8-bit strings, the
// W form on wide ones. The editing calls change the caller's string in place and take no buffer
// length, so the caller must leave room for what they add. The find calls return a pointer into
// the string passed in.
BOOL PathRemoveFileSpecA(LPSTR path);
BOOL PathRemoveFileSpecW(LPWSTR path);
BOOL PathAppendA(LPSTR path, LPCSTR more);  // path holds MAX_PATH characters
BOOL PathAppendW(LPWSTR path, LPCWSTR more);
BOOL PathAddExtensionA(LPSTR path, LPCSTR ext);
BOOL PathAddExtensionW(LPWSTR path, LPCWSTR ext);
BOOL PathRenameExtensionA(LPSTR path, LPCSTR ext);
BOOL PathRenameExtensionW(LPWSTR path, LPCWSTR ext);
void PathRemoveExtensionA(LPSTR path);
void PathRemoveExtensionW(LPWSTR path);
LPSTR PathFindExtensionA(LPCSTR path);
LPWSTR PathFindExtensionW(LPCWSTR path);
LPSTR PathFindFileNameA(LPCSTR path);
LPWSTR PathFindFileNameW(LPCWSTR path);
BOOL PathFileExistsA(LPCSTR path);
BOOL PathFileExistsW(LPCWSTR path);
BOOL PathIsDirectoryA(LPCSTR path);
BOOL PathIsDirectoryW(LPCWSTR path);
LPSTR PathAddBackslashA(LPSTR path);
LPWSTR PathAddBackslashW(LPWSTR path);
LPSTR PathCombineA(LPSTR dest, LPCSTR dir, LPCSTR file);
LPWSTR PathCombineW(LPWSTR dest, LPCWSTR dir, LPCWSTR file);
