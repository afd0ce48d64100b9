// The module of the localizer library: live objects and server locks, the
// class factory of ScoutCalc, and its registration.
#pragma once

#include "platform/com/unknwn.h"

namespace velkor {

void ModuleAddRef();
void ModuleRelease();
// Live objects plus server locks.
long ModuleLockCount();

HRESULT ModuleGetClassObject(REFCLSID clsid, REFIID riid, void** object);
HRESULT ModuleCanUnloadNow();
// modulePath is the library's own file, written as InprocServer32.
HRESULT ModuleRegisterServer(const char* modulePath);
HRESULT ModuleUnregisterServer();

}  // namespace velkor
