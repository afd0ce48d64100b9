// IUnknown and IClassFactory with the method order of COM.
#pragma once

#include "platform/com/guid.h"
#include "platform/com/comerror.h"

#define STDMETHODCALLTYPE
#define STDAPI extern "C" HRESULT
#define STDAPI_(type) extern "C" type

extern const IID IID_IUnknown;
extern const IID IID_IClassFactory;

struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

    // Typed convenience as compilers for Windows offer it.
    template <class Q>
    HRESULT QueryInterface(Q** object);

protected:
    ~IUnknown() = default;  // objects die through Release
};
using LPUNKNOWN = IUnknown*;

struct IClassFactory : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) = 0;
};

namespace orvo::com {
// The IID an interface type answers to: specialise with ORVO_INTERFACE_IID.
template <class T>
struct InterfaceId;
}  // namespace orvo::com

#define ORVO_INTERFACE_IID(Type, iidObject)           \
    template <>                                       \
    struct orvo::com::InterfaceId<Type> {             \
        static const IID& get() { return iidObject; } \
    }

ORVO_INTERFACE_IID(IUnknown, IID_IUnknown);
ORVO_INTERFACE_IID(IClassFactory, IID_IClassFactory);

template <class Q>
inline HRESULT IUnknown::QueryInterface(Q** object) {
    return QueryInterface(orvo::com::InterfaceId<Q>::get(), reinterpret_cast<void**>(object));
}

// Class-library exports of an in-process server (C linkage).
using LPFNGETCLASSOBJECT = HRESULT (*)(REFCLSID, REFIID, void**);
using LPFNCANUNLOADNOW = HRESULT (*)();
