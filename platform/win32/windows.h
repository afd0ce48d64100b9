// The platform's Win32 surface in one include, as code written for Windows expects.
#pragma once

#include "platform/win32/wintypes.h"
#include "platform/win32/winbase.h"
#include "platform/win32/winnls.h"
#include "platform/win32/winreg.h"
#include "platform/win32/shlwapi.h"
#include "platform/win32/wingdi.h"
#include "platform/win32/winuser.h"
