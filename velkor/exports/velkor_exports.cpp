// The four exports of the localizer library as an in-process COM server.
#include <string>

#include "platform/com/server_module.h"
#include "velkor/VelkorModule.h"

namespace {

// The full path of this library, written as InprocServer32.
std::string ModulePath() { return orvo::com::ModuleFileOf(reinterpret_cast<const void*>(&ModulePath)); }

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                            void** object) {
    return velkor::ModuleGetClassObject(clsid, riid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return velkor::ModuleCanUnloadNow(); }

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
    const std::string path = ModulePath();
    if (path.empty()) return E_FAIL;
    return velkor::ModuleRegisterServer(path.c_str());
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
    return velkor::ModuleUnregisterServer();
}
