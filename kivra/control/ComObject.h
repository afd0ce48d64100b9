// IUnknown and IDispatch of Kivra's creatable classes: reference counting,
// the module lock each live object holds, error-information support for the
// class's own interface, and creation for the class factory.
#pragma once

#include <atomic>
#include <new>

#include "kivra/control/KivraModule.h"
#include "platform/com/comptr.h"
#include "platform/com/dispatch_table.h"

namespace kivra {

template <class Derived, class Itf, const orvo::com::DispTable& Table>
class ComObject : public orvo::com::DispatchImpl<Itf, Table>, public ISupportErrorInfo {
public:
    ComObject() { ModuleLock(); }
    virtual ~ComObject() { ModuleUnlock(); }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    // The factory's creator: a new object queried for riid (E_OUTOFMEMORY when none can be made).
    static HRESULT CreateInstance(REFIID riid, void** object) {
        if (!object) return E_POINTER;
        *object = nullptr;
        orvo::com::ComPtr<Derived> obj(new (std::nothrow) Derived);  // gone again if riid is refused
        if (!obj) return E_OUTOFMEMORY;
        return obj->QueryInterface(riid, object);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, *Table.iid)) {
            *object = static_cast<Itf*>(this);
        } else if (IsEqualIID(riid, IID_ISupportErrorInfo)) {
            *object = static_cast<ISupportErrorInfo*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --refs_;
        if (left == 0) delete static_cast<Derived*>(this);
        return left;
    }
    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override {
        return IsEqualIID(riid, *Table.iid) ? S_OK : S_FALSE;
    }

private:
    std::atomic<ULONG> refs_{0};
};

}  // namespace kivra
