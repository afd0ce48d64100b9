// VARIANT lifetime and copying.
#include "platform/com/com_internal.h"
#include "platform/com/oaidl.h"

namespace {

bool IsValidBase(VARTYPE base) {
    switch (base) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_VARIANT:
    case VT_UNKNOWN:
    case VT_DECIMAL:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_RECORD: return true;
    default: return false;
    }
}

// A type a VARIANT may hold.
bool IsValidVt(VARTYPE vt) {
    // Beyond the base type only the array and by-reference flags are allowed; any other bit makes
    // the type invalid.
    if (vt & ~(VT_TYPEMASK | VT_ARRAY | VT_BYREF)) return false;
    VARTYPE base = vt & VT_TYPEMASK;
    if (!IsValidBase(base)) return false;
    // VT_VARIANT is valid only as an array's element type or behind a reference, since a VARIANT
    // does not hold another one directly.
    if ((vt & (VT_ARRAY | VT_BYREF)) == 0 && base == VT_VARIANT) return false;
    if ((vt & VT_ARRAY) && (base == VT_EMPTY || base == VT_NULL)) return false;
    if ((vt & VT_BYREF) && !(vt & VT_ARRAY) && (base == VT_EMPTY || base == VT_NULL)) return false;
    return true;
}

// Deep copy of the value a VARIANT holds directly (not by reference).
HRESULT CopyValue(VARIANT* dest, const VARIANT* src) {
    // Works on a local copy, so dest is written only once everything has succeeded. dest is
    // overwritten without being cleared, so callers pass one that owns nothing. A by-reference
    // value keeps its pointer and shares the target.
    VARIANT tmp = *src;
    if (!(src->vt & VT_BYREF)) {
        if (src->vt & VT_ARRAY) {
            tmp.parray = nullptr;
            if (src->parray) {
                HRESULT hr = SafeArrayCopy(src->parray, &tmp.parray);
                if (FAILED(hr)) return hr;
            }
        } else if (src->vt == VT_BSTR) {
            if (src->bstrVal) {
                // Copying by byte length keeps embedded nulls and an odd last byte, which a count
                // of characters would lose.
                tmp.bstrVal =
                    SysAllocStringByteLen(reinterpret_cast<LPCSTR>(src->bstrVal), SysStringByteLen(src->bstrVal));
                if (!tmp.bstrVal) return E_OUTOFMEMORY;
            }
        } else if (src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) {
            if (src->punkVal) src->punkVal->AddRef();
        }
    }
    *dest = tmp;
    return S_OK;
}

}  // namespace

namespace orvo::com::internal {
bool IsValidVariantType(VARTYPE vt) { return IsValidVt(vt); }
}  // namespace orvo::com::internal

void VariantInit(VARIANTARG* v) {
    if (!v) return;
    v->vt = VT_EMPTY;
    v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
    // The payload is zeroed too, so setting only vt afterwards gives a null pointer; Convert
    // depends on this when Empty becomes a null object.
    v->llVal = 0;
    v->brecVal.pRecInfo = nullptr;
}

// v must be initialised, because its vt decides what is freed. A by-reference VARIANT does not own
// its target, so only the pointer is forgotten.
HRESULT VariantClear(VARIANTARG* v) {
    if (!v) return E_INVALIDARG;
    if (!IsValidVt(v->vt)) return DISP_E_BADVARTYPE;
    if (!(v->vt & VT_BYREF)) {
        if (v->vt & VT_ARRAY) {
            if (v->parray) {
                HRESULT hr = SafeArrayDestroy(v->parray);
                // Returning before VariantInit keeps the array in v, so the caller can still reach
                // it after a failed destroy.
                if (FAILED(hr)) return hr;
            }
        } else if (v->vt == VT_BSTR) {
            SysFreeString(v->bstrVal);
        } else if (v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) {
            if (v->punkVal) v->punkVal->Release();
        }
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src) {
    if (!dest || !src) return E_INVALIDARG;
    // Without this test VariantClear would destroy the value about to be copied.
    if (dest == src) return S_OK;
    if (!IsValidVt(src->vt)) return DISP_E_BADVARTYPE;
    HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) return hr;
    return CopyValue(dest, src);
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANTARG* src) {
    if (!dest || !src) return E_INVALIDARG;
    if (!IsValidVt(src->vt)) return DISP_E_BADVARTYPE;
    if (!(src->vt & VT_BYREF)) return VariantCopy(dest, src);
    if (!src->byref) return E_INVALIDARG;
    // value only borrows what src points to, so it is never cleared; that would free the owner's
    // data. CopyValue makes the copy that dest will own.
    VARIANT value;
    VariantInit(&value);
    VARTYPE vt = VARTYPE(src->vt & ~VT_BYREF);
    if (vt == VT_VARIANT) {
        const VARIANT* inner = src->pvarVal;
        if (inner->vt & VT_BYREF) return E_INVALIDARG;  // one level only, as Automation
        value = *inner;
    } else {
        value.vt = vt;
        if (vt & VT_ARRAY) value.parray = *src->pparray;
        else switch (vt) {
            // Cases are grouped by width, since the bits are copied unchanged: a float travels
            // through lVal and a double through llVal.
            case VT_I1:
            case VT_UI1: value.bVal = *src->pbVal; break;
            case VT_I2:
            case VT_UI2:
            case VT_BOOL: value.iVal = *src->piVal; break;
            case VT_I4:
            case VT_UI4:
            case VT_INT:
            case VT_UINT:
            case VT_ERROR:
            case VT_R4: value.lVal = *src->plVal; break;
            case VT_I8:
            case VT_UI8:
            case VT_R8:
            case VT_DATE:
            case VT_CY: value.llVal = *src->pllVal; break;
            case VT_BSTR: value.bstrVal = *src->pbstrVal; break;
            case VT_UNKNOWN:
            case VT_DISPATCH: value.punkVal = *src->ppunkVal; break;
            default: return DISP_E_BADVARTYPE;
            }
    }
    VARIANT copy;
    VariantInit(&copy);
    // The copy is made before dest is cleared, because src may point into dest; a failed copy also
    // leaves dest as it was.
    HRESULT hr = CopyValue(&copy, &value);
    if (FAILED(hr)) return hr;
    if (dest == src) {
        *dest = copy;  // a by-reference VARIANT owns nothing
        return S_OK;
    }
    hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    *dest = copy;
    return S_OK;
}
