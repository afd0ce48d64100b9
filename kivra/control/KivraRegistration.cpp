/*
 * Carries out the registry steps of the server through the orvo::com registrar. RunScript fetches
 * a script by id and runs it, the category calls pass straight on, and the type library calls both
 * build their data in Entries, so that adding and removing describe the same interfaces.
 */
#include "kivra/control/KivraRegistration.h"

#include "kivra/control/KIVRALib.h"
#include "kivra/control/KivraScripts.h"
#include "platform/com/registrar.h"
#include "platform/win32/winbase.h"

namespace kivra {

namespace {

// The interfaces a client may bind to; the empty event interface of VImageMF included.
const orvo::com::TypeLibInterface kInterfaces[] = {
    {&IID_IImageCtrl, "IImageCtrl"}, {&DIID__IImageCtrlEvents, "_IImageCtrlEvents"},
    {&IID_IImageMF, "IImageMF"},     {&DIID__IImageMFEvents, "_IImageMFEvents"},
    {&IID_IVAviFile, "IVAviFile"},   {&IID_IVCrc, "IVCrc"},
};

// Both callers keep the string behind path alive until their registrar call has returned.
orvo::com::TypeLibEntries Entries(const char* path) {
    return {LIBID_KIVRALib, KIVRALib_MAJOR,
            KIVRALib_MINOR, KIVRALib_LCID,
            KIVRALib_HELP,  path,
            nullptr,        0,
            kInterfaces,    sizeof kInterfaces / sizeof kInterfaces[0]};
}

}  // namespace

// The function looks up its own address, so the result names the module holding this code and not
// merely the running program.
std::string ModulePath() {
    char path[4096];
    const DWORD n =
        GetModuleFileNameA(ModuleFromAddress(reinterpret_cast<const void*>(&ModulePath)), path, sizeof path);
    // A result that fills the buffer may be cut short, so it counts as failure and gives an empty
    // string, as zero does.
    return n > 0 && n < sizeof path ? std::string(path, n) : std::string();
}

HRESULT RunScript(int id, const std::string& module, bool install) {
    const char* script = RegistryScript(id);
    // An unknown id fails before the registrar is called.
    if (!script) return E_UNEXPECTED;
    return orvo::com::RunRegistrationScript(script, install, module.c_str());
}

HRESULT RegisterImplementedCategories(REFCLSID clsid, const CATID* ids, size_t count) {
    return orvo::com::RegisterClassImplCategories(clsid, ULONG(count), ids);
}

HRESULT UnregisterImplementedCategories(REFCLSID clsid, const CATID* ids, size_t count) {
    return orvo::com::UnRegisterClassImplCategories(clsid, ULONG(count), ids);
}

HRESULT RegisterTypeLibrary(const std::string& module) {
    return orvo::com::RegisterTypeLibEntries(Entries(module.c_str()));
}

HRESULT UnregisterTypeLibrary() {
    const std::string module = ModulePath();
    return orvo::com::UnRegisterTypeLibEntries(Entries(module.c_str()));
}

}  // namespace kivra
