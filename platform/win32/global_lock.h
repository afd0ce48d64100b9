// Global memory: an owner that frees the block and a scoped GlobalLock.
//
//   GlobalMemory mem(GlobalAlloc(GMEM_MOVEABLE, size));
//   if (GlobalLockScope<BYTE> bytes{mem.Get()}) memcpy(bytes.Get(), src, size);   // unlocked at scope exit
//   SetClipboardData(CF_DIB, mem.Release());                                      // handed over
#pragma once

#include "platform/win32/handle_owner.h"
#include "platform/win32/winbase.h"

using GlobalMemory = HandleOwner<&GlobalFree>;

template <class T = void>
class GlobalLockScope {
public:
    explicit GlobalLockScope(HGLOBAL mem) noexcept : mem_(mem), p_(mem ? static_cast<T*>(GlobalLock(mem)) : nullptr) {}
    ~GlobalLockScope() {
        if (p_) GlobalUnlock(mem_);
    }
    GlobalLockScope(const GlobalLockScope&) = delete;
    GlobalLockScope& operator=(const GlobalLockScope&) = delete;

    T* Get() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    SIZE_T Size() const noexcept { return p_ ? GlobalSize(mem_) : 0; }

private:
    HGLOBAL mem_;
    T* p_;
};
