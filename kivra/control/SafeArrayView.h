// Read access to the data of a one-dimensional SAFEARRAY for the span of a call.
#pragma once

#include "platform/com/oleauto.h"

namespace kivra {

class SafeArrayView {
public:
    SafeArrayView() = default;
    ~SafeArrayView() { Detach(); }
    SafeArrayView(const SafeArrayView&) = delete;
    SafeArrayView& operator=(const SafeArrayView&) = delete;

    // Locks the data and counts the elements (upper bound - lower bound + 1);
    // E_INVALIDARG for a missing array or one of another dimension count.
    HRESULT Attach(SAFEARRAY* array);
    void Detach();

    void* data() const { return data_; }
    ULONG count() const { return count_; }

private:
    SAFEARRAY* array_ = nullptr;
    void* data_ = nullptr;
    ULONG count_ = 0;
};

}  // namespace kivra
