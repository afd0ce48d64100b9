#include "velkor/VelkorModule.h"

#include "platform/com/server_module.h"
#include "velkor/ScoutCalc.h"

namespace velkor {

namespace {

const orvo::com::ServerClass kClasses[] = {{&CLSID_ScoutCalc, &ScoutCalc::Create}};

// Objects and server locks; DllCanUnloadNow may be asked from any thread.
constinit orvo::com::ServerModule g_module{kClasses};

}  // namespace

void ModuleAddRef() { g_module.Lock(); }

void ModuleRelease() { g_module.Unlock(); }

long ModuleLockCount() { return g_module.LockCount(); }

HRESULT ModuleGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    return g_module.GetClassObject(clsid, riid, object);
}

HRESULT ModuleCanUnloadNow() { return g_module.CanUnloadNow(); }

}  // namespace velkor
