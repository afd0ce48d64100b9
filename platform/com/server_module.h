// The module of an in-process COM server: its lock count (live objects plus
// LockServer locks), one class factory per creatable class and the library's
// own path. Kivra, Velkor and the test server each hold one ServerModule.
//
//   const orvo::com::ServerClass kClasses[] = {{&CLSID_Thing, &CThing::CreateInstance}};
//   constinit orvo::com::ServerModule gModule{kClasses};
//   STDAPI DllGetClassObject(REFCLSID c, REFIID i, void** o) { return gModule.GetClassObject(c, i, o); }
//   STDAPI DllCanUnloadNow() { return gModule.CanUnloadNow(); }
//   CThing() { gModule.Lock(); }  ~CThing() { gModule.Unlock(); }
#pragma once

#include <atomic>
#include <mutex>
#include <span>
#include <string>

#include "platform/com/unknwn.h"

namespace orvo::com {

// Makes a new object queried for riid; exceptions are turned into HRESULTs by the factory.
using Creator = HRESULT (*)(REFIID riid, void** object);

struct ServerClass {
    const CLSID* clsid;
    Creator create;
};

class ServerModule {
public:
    // At most kMaxClasses classes; the table lives in static storage.
    static constexpr size_t kMaxClasses = 8;
    constexpr explicit ServerModule(std::span<const ServerClass> classes) : classes_(classes) {}
    ~ServerModule() { ReleaseFactories(); }
    ServerModule(const ServerModule&) = delete;
    ServerModule& operator=(const ServerModule&) = delete;

    void Lock() noexcept { ++locks_; }
    void Unlock() noexcept { --locks_; }
    LONG LockCount() const noexcept { return locks_.load(); }

    // The class's factory (made on first use, kept until ReleaseFactories);
    // CLASS_E_CLASSNOTAVAILABLE for a class not in the table.
    HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** object) noexcept;
    HRESULT CanUnloadNow() const noexcept { return locks_.load() == 0 ? S_OK : S_FALSE; }
    // Unload: drops the module's references to its factories.
    void ReleaseFactories() noexcept;

private:
    std::span<const ServerClass> classes_;
    std::atomic<IClassFactory*> factories_[kMaxClasses] = {};
    std::atomic<LONG> locks_{0};
    std::mutex mutex_;
};

// The file of the shared library holding address (for InprocServer32); empty when unknown.
std::string ModuleFileOf(const void* address);

}  // namespace orvo::com
