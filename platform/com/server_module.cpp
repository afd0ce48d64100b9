/*
 * Hands out class factories for an in-process COM server and finds the file a loaded address
 * belongs to. GetClassObject looks the CLSID up in the module's class table, makes that class's
 * factory on the first request and caches it in the slot of the same index; the factory then calls
 * the table's Creator. The cache owns one reference to the factory until ReleaseFactories drops
 * it. The module's lock count is separate, and a factory changes it only through LockServer.
 */
#include "platform/com/server_module.h"

#include <dlfcn.h>

#include <new>

#include "platform/com/guard.h"
#include "platform/com/unknown_impl.h"

namespace orvo::com {

namespace {

// The standard class factory: objects on the calling thread, no aggregation.
// The factory itself does not hold the module; LockServer does.
class ClassFactory final : public RefCounted<ClassFactory, 1, IClassFactory> {
public:
    ClassFactory(ServerModule& module, Creator create) : module_(module), create_(create) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        return QuerySingle<IClassFactory>(this, riid, IID_IClassFactory, object);
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        HRESULT hr = Guard([&] { return create_(riid, object); });
        if (FAILED(hr)) *object = nullptr;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock) module_.Lock();
        else module_.Unlock();
        return S_OK;
    }

private:
    friend RefCounted<ClassFactory, 1, IClassFactory>;
    ~ClassFactory() = default;
    ServerModule& module_;
    Creator create_;
};

}  // namespace

HRESULT ServerModule::GetClassObject(REFCLSID clsid, REFIID riid, void** object) noexcept {
    if (!object) return E_POINTER;
    *object = nullptr;
    for (size_t i = 0; i < classes_.size() && i < kMaxClasses; ++i) {
        if (clsid != *classes_[i].clsid) continue;
        IClassFactory* factory = factories_[i].load();
        if (!factory) {
            // Two threads can both find the slot empty; the second load under the mutex lets the
            // later one use the stored factory instead of overwriting and leaking it.
            std::lock_guard lock(mutex_);
            factory = factories_[i].load();
            if (!factory) {
                // The count starts at 1 and that reference belongs to the slot; the caller's comes
                // from QueryInterface below.
                factory = new (std::nothrow) ClassFactory(*this, classes_[i].create);
                if (!factory) return E_OUTOFMEMORY;
                factories_[i].store(factory);
            }
        }
        return factory->QueryInterface(riid, object);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

void ServerModule::ReleaseFactories() noexcept {
    // The exchange empties the slot first, so a repeated call finds null and releases nothing
    // twice.
    for (auto& slot : factories_)
        if (IClassFactory* factory = slot.exchange(nullptr)) factory->Release();
}

std::string ModuleFileOf(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return {};
    return info.dli_fname;
}

}  // namespace orvo::com
