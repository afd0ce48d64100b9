/*
 * Makes, copies and hands over the one array a holder owns. Create and CopyFrom destroy the array
 * held before they make the new one, and both Detach forms null array_, so the destructor does not
 * free what was handed over.
 */
#include "kivra/dicom/SafeArrayView.h"
#include <cstring>

namespace kivra {

HRESULT SafeArrayHolder::Create(ULONG count, LONG lowerBound, bool zeroFill) {
    Destroy();
    array_ = SafeArrayCreateVector(type_, lowerBound, count);
    if (!array_) return E_OUTOFMEMORY;
    if (zeroFill && count) {
        void* data = nullptr;
        const HRESULT hr = SafeArrayAccessData(array_, &data);
        // The new array stays held, not zeroed, until Destroy frees it.
        if (FAILED(hr)) return hr;
        std::memset(data, 0, size_t(count) * SafeArrayGetElemsize(array_));
        SafeArrayUnaccessData(array_);
    }
    return S_OK;
}

void SafeArrayHolder::CopyFrom(SAFEARRAY* array) {
    Destroy();
    if (array) {
        SAFEARRAY* copy = nullptr;
        if (SUCCEEDED(SafeArrayCopy(array, &copy))) array_ = copy;
    }
}

void SafeArrayHolder::Destroy() {
    if (array_) SafeArrayDestroy(array_);
    array_ = nullptr;
}

HRESULT SafeArrayHolder::Detach(SAFEARRAY** out) {
    if (!out) return E_POINTER;
    *out = array_;
    array_ = nullptr;
    return S_OK;
}

HRESULT SafeArrayHolder::Detach(VARIANT* out) {
    if (!out) return E_POINTER;
    const HRESULT hr = VariantClear(out);
    // The array stays with the holder when the VARIANT cannot be cleared.
    if (FAILED(hr)) return hr;
    out->vt = VARTYPE(VT_ARRAY | type_);
    out->parray = array_;
    array_ = nullptr;
    return S_OK;
}

}  // namespace kivra
