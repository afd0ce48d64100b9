/*
 * Connects the four creatable classes to the COM server: creation, lock counting, registration and
 * shutdown. Class requests and the lock count go through one module object built over the class
 * table, while registration walks a second table that names a script and optional categories for
 * each class. At shutdown the factories go first, then the added callbacks run, and the overlay
 * record types are cleared last.
 */
#include "kivra/control/KivraModule.h"

#include <mutex>
#include <string>
#include <vector>

#include "kivra/control/CImageCtrl.h"
#include "kivra/control/CImageMF.h"
#include "kivra/control/CVAviFile.h"
#include "kivra/control/CVCrc.h"
#include "kivra/control/KIVRALib.h"
#include "kivra/control/KIVRALibGuards.h"
#include "kivra/control/KivraRegistration.h"
#include "kivra/overlay/PHStreamRegistry.h"
#include "platform/com/objbase.h"
#include "platform/com/server_module.h"
#include "platform/com/unknown_impl.h"

namespace kivra {

const char16_t kImageCtrlProgId[] = u"Kivra.ImageCtrl.1";
const char16_t kImageMFProgId[] = u"Kivra.VImageMF.1";
const char16_t kAviFileProgId[] = u"Kivra.VAviFile.1";
const char16_t kCrcProgId[] = u"Kivra.VCrc.1";

namespace {

const CATID kControlCategories[] = {CATID_SafeForScripting, CATID_SafeForInitializing};

// Every class is created in its guarded form: no exception leaves a member
// through the vtable (the IDispatch path has its own guard).
template <class Guarded>
HRESULT CreateGuarded(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    return orvo::com::CreateQueried<Guarded>(riid, object);
}

// The order of registration, unregistration and lookup.
const orvo::com::ServerClass kClasses[] = {
    {&CLSID_VImage, &CreateGuarded<GuardedIImageCtrlImpl<CImageCtrl>>},
    {&CLSID_VImageMF, &CreateGuarded<GuardedIImageMFImpl<CImageMF>>},
    {&CLSID_AviFile, &CreateGuarded<GuardedIVAviFileImpl<CVAviFile>>},
    {&CLSID_VCrc, &CreateGuarded<GuardedIVCrcImpl<CVCrc>>},
};

struct ClassRegistration {
    // A count of 0 skips the category calls, so categories may then be null.
    const CLSID* clsid;
    int scriptId;
    const CATID* categories;
    size_t categoryCount;
};
const ClassRegistration kRegistrations[] = {
    {&CLSID_VImage, 102, kControlCategories, 2},
    {&CLSID_VImageMF, 113, nullptr, 0},
    {&CLSID_AviFile, 114, nullptr, 0},
    {&CLSID_VCrc, 115, nullptr, 0},
};

// Initialised at compile time, so ModuleLock works even when called from another file's static
// initialiser.
constinit orvo::com::ServerModule gModule{kClasses};

struct TermFunc {
    void (*func)(void*);
    void* data;
};
std::mutex gTermLock;
std::vector<TermFunc>* gTermFuncs = nullptr;  // made by the first callback added

}  // namespace

void ModuleLock() { gModule.Lock(); }
void ModuleUnlock() { gModule.Unlock(); }
LONG ModuleLockCount() { return gModule.LockCount(); }

HRESULT ModuleGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    return gModule.GetClassObject(clsid, riid, object);
}

HRESULT ModuleCanUnloadNow() { return gModule.CanUnloadNow(); }

// Stops at the first failure and returns its code; classes registered before it stay registered.
// The type library comes last, once every class has succeeded.
HRESULT ModuleRegisterServer() {
    const std::string module = ModulePath();
    for (const ClassRegistration& entry : kRegistrations) {
        HRESULT hr = RunScript(entry.scriptId, module, true);
        if (FAILED(hr)) return hr;
        if (entry.categoryCount) {
            hr = RegisterImplementedCategories(*entry.clsid, entry.categories, entry.categoryCount);
            if (FAILED(hr)) return hr;
        }
    }
    return RegisterTypeLibrary(module);
}

// Results are ignored so that one failed step does not keep the remaining entries from being
// removed.
HRESULT ModuleUnregisterServer() {
    const std::string module = ModulePath();
    for (const ClassRegistration& entry : kRegistrations) {
        RunScript(entry.scriptId, module, false);
        if (entry.categoryCount) UnregisterImplementedCategories(*entry.clsid, entry.categories, entry.categoryCount);
    }
    UnregisterTypeLibrary();
    return S_OK;
}

// data is kept as a bare pointer and must stay valid until ModuleTerm has run the callback.
void ModuleAddTermFunc(void (*func)(void* data), void* data) {
    if (!func) return;
    std::lock_guard lock(gTermLock);
    if (!gTermFuncs) gTermFuncs = new std::vector<TermFunc>;
    gTermFuncs->push_back({func, data});
}

void ModuleTerm() {
    gModule.ReleaseFactories();
    std::vector<TermFunc>* funcs = nullptr;
    {
        std::lock_guard lock(gTermLock);
        // The list is taken out under the lock and run without it, so a callback may itself call
        // ModuleAddTermFunc without deadlock. What it adds goes into a new list that this call
        // does not run.
        std::swap(funcs, gTermFuncs);
    }
    if (funcs) {
        // Last added runs first, so a callback can still rely on what was set up before it.
        for (auto it = funcs->rbegin(); it != funcs->rend(); ++it) it->func(it->data);
        delete funcs;
    }
    // The record types were registered when the library loaded; a reload registers them again.
    PHStreamRegistry::Clear();
}

}  // namespace kivra
