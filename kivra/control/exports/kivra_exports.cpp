// The four exports of the in-process server, with C linkage, and the
// library's unload hook (what process detach does on Windows).
#include "kivra/control/KivraModule.h"
#include "kivra/overlay/ShapeRecordTypes.h"

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    return kivra::ModuleGetClassObject(clsid, riid, object);
}

STDAPI DllCanUnloadNow() { return kivra::ModuleCanUnloadNow(); }

STDAPI DllRegisterServer() { return kivra::ModuleRegisterServer(); }

STDAPI DllUnregisterServer() { return kivra::ModuleUnregisterServer(); }

namespace {
// Object records are read by type id: every shape class must be in the library
// even when no code names it.
__attribute__((constructor)) void KivraLoad() { LinkShapeRecordTypes(); }
__attribute__((destructor)) void KivraUnload() { kivra::ModuleTerm(); }
}  // namespace
