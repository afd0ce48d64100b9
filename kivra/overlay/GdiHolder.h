// Use-counted GDI handle: the handle lives only while counted uses hold it.
#pragma once

#include "platform/win32/gdi_owner.h"

template <class Handle>
class GdiHolder {
public:
    virtual ~GdiHolder() { GdiHolder::Release(); }
    GdiHolder() = default;
    GdiHolder(const GdiHolder&) = delete;
    GdiHolder& operator=(const GdiHolder&) = delete;

    virtual void AddRef() { ++useCount_; }
    // At count 0 a handle that is still set is deleted as well.
    virtual void Release() {
        if (useCount_ > 0) --useCount_;
        if (useCount_ == 0) handle_.Reset();
    }
    virtual int GetUseCount() const { return useCount_; }

    Handle GetHandleValue() const { return handle_.Get(); }

protected:
    int useCount_ = 0;
    GdiObject handle_;
};
