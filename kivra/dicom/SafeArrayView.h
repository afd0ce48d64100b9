// One-dimensional SAFEARRAY helpers of the COM value bridge: a view that keeps an
// array's data accessed for a call, and holders that own a new array until it is
// handed over. The view is defined in this header only.
#pragma once
#include "platform/com/oleauto.h"

namespace kivra {

class SafeArrayView {
public:
    SafeArrayView() = default;
    // Stays empty for a null array or one of another dimension count.
    explicit SafeArrayView(SAFEARRAY* array) { Attach(array); }
    ~SafeArrayView() { Detach(); }
    SafeArrayView(const SafeArrayView&) = delete;
    SafeArrayView& operator=(const SafeArrayView&) = delete;

    // Releases what the view held, then accesses the array's data and counts its
    // elements (upper bound - lower bound + 1). E_INVALIDARG for a missing array or
    // one of another dimension count, or the access error.
    HRESULT Attach(SAFEARRAY* array) {
        Detach();
        if (!array || SafeArrayGetDim(array) != 1) return E_INVALIDARG;
        LONG lower = 0, upper = -1;
        if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper)))
            return E_INVALIDARG;
        void* data = nullptr;
        const HRESULT hr = SafeArrayAccessData(array, &data);
        if (FAILED(hr)) return hr;
        array_ = array;
        data_ = data;
        count_ = upper >= lower ? ULONG(LONGLONG(upper) - lower + 1) : 0;
        return S_OK;
    }
    // Unaccesses the data and forgets the array; the error (the view then kept) or S_OK.
    HRESULT Unaccess() {
        if (array_) {
            const HRESULT hr = SafeArrayUnaccessData(array_);
            if (FAILED(hr)) return hr;
        }
        array_ = nullptr;
        data_ = nullptr;
        count_ = 0;
        return S_OK;
    }
    void Detach() {
        if (FAILED(Unaccess())) {
            array_ = nullptr;
            data_ = nullptr;
            count_ = 0;
        }
    }

    void* data() const { return data_; }
    ULONG count() const { return count_; }

private:
    SAFEARRAY* array_ = nullptr;
    void* data_ = nullptr;
    ULONG count_ = 0;
};

// Owns a one-dimensional array of one element type (VT_I4 unless told otherwise)
// until it is handed over; destroys it otherwise.
class SafeArrayHolder {
public:
    explicit SafeArrayHolder(VARTYPE type = VT_I4) : type_(type) {}
    ~SafeArrayHolder() { Destroy(); }
    SafeArrayHolder(const SafeArrayHolder&) = delete;
    SafeArrayHolder& operator=(const SafeArrayHolder&) = delete;

    // A new array of count elements from lowerBound, zero-filled when asked.
    // E_OUTOFMEMORY when it cannot be made, or the access error.
    HRESULT Create(ULONG count, LONG lowerBound, bool zeroFill);
    // Holds a copy of the array (nothing for null); what was held is destroyed.
    void CopyFrom(SAFEARRAY* array);
    void Destroy();
    // Hands the array over (the holder is then empty). *out is overwritten, never
    // destroyed: for an [out] argument it is the caller's uninitialised memory.
    HRESULT Detach(SAFEARRAY** out);
    // Clears the VARIANT (E_POINTER for null, else its clearing error), then hands
    // the array over as VT_ARRAY | the element type.
    HRESULT Detach(VARIANT* out);

    SAFEARRAY* get() const { return array_; }
    VARTYPE type() const { return type_; }

private:
    VARTYPE type_;
    SAFEARRAY* array_ = nullptr;
};

}  // namespace kivra
