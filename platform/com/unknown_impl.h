// IUnknown pieces the project's own COM objects share: the self-deleting
// reference count, the QueryInterface of a one-interface object and the
// create-query-release step of creation functions.
#pragma once

#include <atomic>
#include <new>
#include <utility>

#include "platform/com/unknwn.h"

namespace orvo::com {

// AddRef and Release for every interface in Itfs; the count starts at Initial
// and the object deletes itself when it comes back to 0. A Derived with a
// private destructor names this class a friend.
template <class Derived, ULONG Initial, class... Itfs>
class RefCounted : public Itfs... {
public:
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --refs_;
        if (left == 0) delete static_cast<Derived*>(this);
        return left;
    }

private:
    std::atomic<ULONG> refs_{Initial};
};

// QueryInterface of an object whose only interface (besides IUnknown) is iid.
template <class Itf>
HRESULT QuerySingle(Itf* self, REFIID riid, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == iid) {
        *object = self;
        self->AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// A new T (made from args, its count starting at 0) queried for riid; the object
// is gone again when the query fails.
template <class T, class... Args>
HRESULT CreateQueried(REFIID riid, void** object, Args&&... args) {
    auto* p = new (std::nothrow) T(std::forward<Args>(args)...);
    if (!p) return E_OUTOFMEMORY;
    p->AddRef();
    HRESULT hr = p->QueryInterface(riid, object);
    p->Release();
    return hr;
}

}  // namespace orvo::com
