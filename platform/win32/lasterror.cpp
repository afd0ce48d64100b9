/*
 * Holds one last-error code per thread, zero until that thread sets it.
 */
#include "platform/win32/wintypes.h"

namespace {
thread_local DWORD tLastError = 0;
}

extern "C" DWORD GetLastError() { return tLastError; }
extern "C" void SetLastError(DWORD code) { tLastError = code; }
