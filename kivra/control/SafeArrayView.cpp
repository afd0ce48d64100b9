/*
 * Locks a one-dimensional SAFEARRAY and exposes its data and element count until Detach, without
 * owning the array.
 */
#include "kivra/control/SafeArrayView.h"

namespace kivra {

HRESULT SafeArrayView::Attach(SAFEARRAY* array) {
    Detach();
    if (!array || SafeArrayGetDim(array) != 1) return E_INVALIDARG;
    LONG lower = 0, upper = -1;
    if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper)))
        return E_INVALIDARG;
    void* data = nullptr;
    HRESULT hr = SafeArrayAccessData(array, &data);
    if (FAILED(hr)) return hr;
    array_ = array;
    data_ = data;
    // Widened before subtracting, because distant bounds could overflow LONG; bounds 0 and -1 give
    // 0 elements.
    count_ = upper >= lower ? ULONG(LONGLONG(upper) - lower + 1) : 0;
    return S_OK;
}

void SafeArrayView::Detach() {
    if (array_) SafeArrayUnaccessData(array_);
    array_ = nullptr;
    data_ = nullptr;
    count_ = 0;
}

}  // namespace kivra
