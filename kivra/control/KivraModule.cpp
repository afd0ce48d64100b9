#include "kivra/control/KivraModule.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "kivra/control/CImageCtrl.h"
#include "kivra/control/CImageMF.h"
#include "kivra/control/CVAviFile.h"
#include "kivra/control/CVCrc.h"
#include "kivra/control/KIVRALib.h"
#include "kivra/control/KivraRegistration.h"
#include "platform/com/objbase.h"
#include "platform/com/unknown_impl.h"

namespace kivra {

const char16_t kImageCtrlProgId[] = u"Kivra.ImageCtrl.1";
const char16_t kImageMFProgId[] = u"Kivra.VImageMF.1";
const char16_t kAviFileProgId[] = u"Kivra.VAviFile.1";
const char16_t kCrcProgId[] = u"Kivra.VCrc.1";

namespace {

std::atomic<LONG> gLockCount{0};

using Creator = HRESULT (*)(REFIID riid, void** object);

// The standard class factory: objects on the calling thread, no aggregation.
// The factory itself does not hold the module; LockServer does.
class ClassFactory final : public orvo::com::RefCounted<ClassFactory, 1, IClassFactory> {
public:
    explicit ClassFactory(Creator create) : create_(create) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        return orvo::com::QuerySingle<IClassFactory>(this, riid, IID_IClassFactory, object);
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return create_(riid, object);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock) ModuleLock();
        else ModuleUnlock();
        return S_OK;
    }

private:
    friend orvo::com::RefCounted<ClassFactory, 1, IClassFactory>;
    ~ClassFactory() = default;
    Creator create_;
};

const CATID kControlCategories[] = {CATID_SafeForScripting, CATID_SafeForInitializing};

struct ClassEntry {
    const CLSID* clsid;
    int scriptId;
    Creator create;
    const CATID* categories;
    size_t categoryCount;
    std::atomic<IClassFactory*> factory{nullptr};
};

// The order of registration, unregistration and lookup.
ClassEntry gClasses[] = {
    {&CLSID_VImage, 102, &CImageCtrl::CreateInstance, kControlCategories, 2},
    {&CLSID_VImageMF, 113, &CImageMF::CreateInstance, nullptr, 0},
    {&CLSID_AviFile, 114, &CVAviFile::CreateInstance, nullptr, 0},
    {&CLSID_VCrc, 115, &CVCrc::CreateInstance, nullptr, 0},
};

std::mutex gFactoryLock;

struct TermFunc {
    void (*func)(void*);
    void* data;
};
std::mutex gTermLock;
std::vector<TermFunc>* gTermFuncs = nullptr;  // made by the first callback added

}  // namespace

void ModuleLock() { ++gLockCount; }
void ModuleUnlock() { --gLockCount; }
LONG ModuleLockCount() { return gLockCount.load(); }

HRESULT ModuleGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    for (ClassEntry& entry : gClasses) {
        if (!IsEqualCLSID(clsid, *entry.clsid)) continue;
        IClassFactory* factory = entry.factory.load();
        if (!factory) {
            std::lock_guard lock(gFactoryLock);
            factory = entry.factory.load();
            if (!factory) {
                factory = new (std::nothrow) ClassFactory(entry.create);
                if (!factory) return E_OUTOFMEMORY;
                entry.factory.store(factory);
            }
        }
        return factory->QueryInterface(riid, object);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ModuleCanUnloadNow() { return gLockCount.load() == 0 ? S_OK : S_FALSE; }

HRESULT ModuleRegisterServer() {
    const std::string module = ModulePath();
    for (const ClassEntry& entry : gClasses) {
        HRESULT hr = RunScript(entry.scriptId, module, true);
        if (FAILED(hr)) return hr;
        if (entry.categoryCount) {
            hr = RegisterImplementedCategories(*entry.clsid, entry.categories, entry.categoryCount);
            if (FAILED(hr)) return hr;
        }
    }
    return RegisterTypeLibrary(module);
}

HRESULT ModuleUnregisterServer() {
    const std::string module = ModulePath();
    for (const ClassEntry& entry : gClasses) {
        RunScript(entry.scriptId, module, false);
        if (entry.categoryCount)
            UnregisterImplementedCategories(*entry.clsid, entry.categories, entry.categoryCount);
    }
    UnregisterTypeLibrary();
    return S_OK;
}

void ModuleAddTermFunc(void (*func)(void* data), void* data) {
    if (!func) return;
    std::lock_guard lock(gTermLock);
    if (!gTermFuncs) gTermFuncs = new std::vector<TermFunc>;
    gTermFuncs->push_back({func, data});
}

void ModuleTerm() {
    for (ClassEntry& entry : gClasses) {
        if (IClassFactory* factory = entry.factory.exchange(nullptr)) factory->Release();
    }
    std::vector<TermFunc>* funcs = nullptr;
    {
        std::lock_guard lock(gTermLock);
        std::swap(funcs, gTermFuncs);
    }
    if (!funcs) return;
    for (auto it = funcs->rbegin(); it != funcs->rend(); ++it) it->func(it->data);
    delete funcs;
}

}  // namespace kivra
