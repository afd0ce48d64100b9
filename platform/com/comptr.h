// ComPtr<T>: an owning interface pointer. Releases on destruction and on
// reassignment, so an early return never leaks a reference.
//
//   ComPtr<IImageCtrl> ctrl;
//   hr = factory->CreateInstance(nullptr, IID_IImageCtrl, ctrl.PutVoid());
//   ComPtr<IDispatch> disp;
//   if (SUCCEEDED(ctrl.As(disp))) disp->Invoke(...);
#pragma once

#include <cstddef>
#include <utility>

#include "platform/com/unknwn.h"

namespace orvo::com {

template <class T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    // Adds a reference of its own (use Attach to take one over).
    ComPtr(T* p) noexcept : p_(p) { AddRefIf(); }
    ComPtr(const ComPtr& other) noexcept : p_(other.p_) { AddRefIf(); }
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ~ComPtr() { Reset(); }
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }

    T* Get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    // Takes over a reference the caller already owns.
    void Attach(T* p) noexcept {
        Reset();
        p_ = p;
    }
    // Hands the reference to the caller.
    [[nodiscard]] T* Detach() noexcept { return std::exchange(p_, nullptr); }
    void Reset() noexcept {
        if (T* p = std::exchange(p_, nullptr)) p->Release();
    }
    // For [out] parameters: releases what is held, then gives its address.
    T** Put() noexcept {
        Reset();
        return &p_;
    }
    void** PutVoid() noexcept { return reinterpret_cast<void**>(Put()); }
    // An [out, retval] copy for a caller (a new reference; null stays null).
    HRESULT CopyTo(T** out) const noexcept {
        if (!out) return E_POINTER;
        *out = p_;
        if (p_) p_->AddRef();
        return S_OK;
    }
    // QueryInterface for another interface type (ORVO_INTERFACE_IID names its IID).
    template <class U>
    HRESULT As(ComPtr<U>& out) const noexcept {
        return As(InterfaceId<U>::get(), out);
    }
    template <class U>
    HRESULT As(REFIID iid, ComPtr<U>& out) const noexcept {
        if (!p_) {
            out.Reset();
            return E_POINTER;
        }
        return p_->QueryInterface(iid, out.PutVoid());
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) noexcept { return a.p_ == b.p_; }
    friend bool operator==(const ComPtr& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

private:
    void AddRefIf() noexcept {
        if (p_) p_->AddRef();
    }
    T* p_ = nullptr;
};

}  // namespace orvo::com
