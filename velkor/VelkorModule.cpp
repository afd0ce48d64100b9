#include "velkor/VelkorModule.h"

#include <atomic>
#include <new>

#include "velkor/ScoutCalc.h"

namespace velkor {

namespace {

// Objects and server locks; DllCanUnloadNow may be asked from any thread.
std::atomic<long> g_locks{0};

// The one class factory of ScoutCalc; static, so it never dies and does not
// itself hold the module (COM keeps it while the library is loaded).
class ScoutCalcFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (object == nullptr) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        return ScoutCalc::Create(riid, object);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        if (lock) ModuleAddRef();
        else ModuleRelease();
        return S_OK;
    }
};

ScoutCalcFactory g_factory;

}  // namespace

void ModuleAddRef()
{
    ++g_locks;
}

void ModuleRelease()
{
    --g_locks;
}

long ModuleLockCount()
{
    return g_locks.load();
}

HRESULT ModuleGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (!(clsid == CLSID_ScoutCalc)) return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, object);
}

HRESULT ModuleCanUnloadNow()
{
    return g_locks.load() == 0 ? S_OK : S_FALSE;
}

}  // namespace velkor
