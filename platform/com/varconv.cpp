// VariantChangeType: Automation's conversions in the invariant (en-US) locale.
// Reals go to integers with banker's rounding; out-of-range values give
// DISP_E_OVERFLOW; VT_NULL converts to nothing but itself.
#include <charconv>
#include <cmath>
#include <cfloat>
#include <cstring>
#include <limits>
#include <string>

#include "platform/com/com_internal.h"
#include "platform/com/oaidl.h"

namespace orvo::com::internal {
bool IsValidVariantType(VARTYPE vt);
}

namespace {

using orvo::com::internal::Utf16ToUtf8;

// A numeric source value: integers exactly, reals as double.
struct Number {
    // Tells where the value is: in d when false, otherwise in u or i as isUnsigned says. The
    // defaults make Number{} an exact zero, which Convert relies on for VT_EMPTY.
    bool isInt = true;
    LONGLONG i = 0;
    ULONGLONG u = 0;  // used when isUnsigned
    bool isUnsigned = false;
    double d = 0;
    double AsDouble() const { return isInt ? (isUnsigned ? double(u) : double(i)) : d; }
};

// Keep this list in step with FromNumeric and StoreNumber. A type accepted here but unknown to
// FromNumeric would read as 0 without an error; one unknown to StoreNumber would fail with
// DISP_E_TYPEMISMATCH.
bool IsNumericType(VARTYPE vt) {
    switch (vt) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_I8:
    case VT_UI8:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_CY:
    case VT_BOOL: return true;
    default: return false;
    }
}

Number FromNumeric(const VARIANT& v) {
    Number n;
    switch (v.vt) {
    case VT_I1: n.i = v.cVal; break;
    case VT_UI1: n.i = v.bVal; break;
    case VT_I2: n.i = v.iVal; break;
    // Automation's True is -1, so any nonzero boolVal is normalised to -1 before it becomes
    // another number.
    case VT_BOOL: n.i = v.boolVal ? -1 : 0; break;
    case VT_UI2: n.i = v.uiVal; break;
    case VT_I4:
    case VT_INT: n.i = v.lVal; break;
    case VT_UI4:
    case VT_UINT: n.i = v.ulVal; break;
    case VT_I8: n.i = v.llVal; break;
    case VT_UI8:
        n.isUnsigned = true;
        n.u = v.ullVal;
        break;
    case VT_R4:
        n.isInt = false;
        n.d = v.fltVal;
        break;
    case VT_R8:
    case VT_DATE:
        n.isInt = false;
        n.d = v.dblVal;
        break;
    case VT_CY:
        // Currency: a count of ten-thousandths; whole amounts stay exact.
        if (v.cyVal.int64 % 10000 == 0) {
            // 50000 is stored as the integer 5, while 12500 takes the other branch and becomes the
            // real 1.25.
            n.i = v.cyVal.int64 / 10000;
        } else {
            n.isInt = false;
            n.d = double(v.cyVal.int64) / 10000.0;
        }
        break;
    default: break;
    }
    return n;
}

// en-US number text: spaces around, a sign, thousands separators in the
// integer part, a decimal point, an exponent; or &H / &O integers.
HRESULT ParseNumber(BSTR text, Number* out) {
    std::string s = Utf16ToUtf8(text, SysStringLen(text));
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    s = s.substr(a, b - a);
    if (s.empty()) return DISP_E_TYPEMISMATCH;
    if (s.size() > 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
        int base = (s[1] == 'H' || s[1] == 'h') ? 16 : 8;
        ULONGLONG value = 0;
        auto r = std::from_chars(s.data() + 2, s.data() + s.size(), value, base);
        // from_chars reports only what does not fit 64 bits, so the 32-bit limit needs its own
        // test: &HFFFFFFFF is still accepted and &H100000000 overflows.
        if (r.ec == std::errc::result_out_of_range || value > 0xFFFFFFFFull) return DISP_E_OVERFLOW;
        if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return DISP_E_TYPEMISMATCH;
        out->isInt = true;
        // Hex and octal texts are 16- or 32-bit patterns, as Basic writes them.
        out->i = value <= 0xFFFF ? LONGLONG(value) : LONGLONG(int32_t(uint32_t(value)));
        return S_OK;
    }
    // Collects the number in the form from_chars accepts, with separators dropped and 'e' as the
    // exponent letter. For example, "-1,234.5D2" becomes "-1234.5e2", which is -123450.
    std::string clean;
    size_t i = 0;
    if (s[i] == '+' || s[i] == '-') clean += s[i++];
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        // A comma is skipped once a digit has been seen and until the point; group sizes are not
        // checked, so "1,23" reads as 123.
        if (c >= '0' && c <= '9') {
            clean += c;
            digits = true;
        } else if (c == ',' && !point && digits) continue;
        else if (c == '.' && !point) {
            clean += c;
            point = true;
        } else break;
    }
    if (!digits && !(point && i < s.size())) return DISP_E_TYPEMISMATCH;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        clean += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) clean += s[i++];
        bool expDigits = false;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            clean += s[i++];
            expDigits = true;
        }
        if (!expDigits) return DISP_E_TYPEMISMATCH;
    }
    if (i != s.size() || !digits) return DISP_E_TYPEMISMATCH;
    double d = 0;
    const char* first = clean.data();
    // from_chars accepts a leading minus but no plus.
    if (*first == '+') ++first;
    auto r = std::from_chars(first, clean.data() + clean.size(), d);
    if (r.ec == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
    if (r.ec != std::errc() || r.ptr != clean.data() + clean.size()) return DISP_E_TYPEMISMATCH;
    // Decimal text is stored as a real even without a fraction, so ToInteger's rounding decides
    // integer results: "2.5" becomes 2 and "3.5" becomes 4 in VT_I4.
    out->isInt = false;
    out->d = d;
    return S_OK;
}

// Fits a number into lo..hi and returns it as a LONGLONG. A hi above INT64_MAX means the VT_UI8
// target, whose result carries the unsigned bits and is cast back by StoreNumber. On failure
// result is left unwritten.
HRESULT ToInteger(const Number& n, LONGLONG lo, ULONGLONG hi, LONGLONG* result) {
    if (n.isInt) {
        if (n.isUnsigned) {
            if (n.u > hi) return DISP_E_OVERFLOW;
            *result = LONGLONG(n.u);
            return S_OK;
        }
        // The sign is tested before the cast, since a negative i would turn into a huge unsigned
        // value and fail against hi even when lo allows it.
        if (n.i < lo || (n.i >= 0 && ULONGLONG(n.i) > hi)) return DISP_E_OVERFLOW;
        *result = n.i;
        return S_OK;
    }
    // NaN fails every range comparison below and would reach the cast, which is undefined for it.
    if (std::isnan(n.d)) return DISP_E_OVERFLOW;
    double r = std::nearbyint(n.d);  // ties to even (the default rounding mode)
    if (hi > ULONGLONG(INT64_MAX)) {
        // The upper bound is 2^64. A value such as -0.4 rounds to negative zero, which is not
        // below 0, and gives 0.
        if (r < 0 || r >= 18446744073709551616.0) return DISP_E_OVERFLOW;
        *result = LONGLONG(ULONGLONG(r));
        return S_OK;
    }
    // The range applies to the rounded value: for VT_UI1, 255.4 rounds to 255 and fits, while
    // 255.5 rounds to 256 and overflows. For VT_I8, INT64_MAX becomes 2^63 as a double, so >=
    // still rejects the first value that does not fit.
    if (r < double(lo) || r >= double(hi) + 1.0) return DISP_E_OVERFLOW;
    *result = LONGLONG(r);
    return S_OK;
}

// Formats d with at most precision significant digits and no trailing zeros, switching to an
// exponent for very large or small values: with 15 digits, 0.1 stays 0.1 and 1e15 becomes 1E+15.
BSTR FormatReal(double d, int precision) {
    if (d == 0) d = 0;  // no "-0"
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, precision);
    std::string s(buf, r.ptr);
    // Automation writes the exponent as E+15 / E-05.
    size_t e = s.find('e');
    if (e != std::string::npos) {
        std::string mant = s.substr(0, e);
        std::string exp = s.substr(e + 1);
        char sign = '+';
        if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) {
            sign = exp[0];
            exp.erase(0, 1);
        }
        while (exp.size() < 2) exp.insert(0, "0");
        s = mant + "E" + sign + exp;
    }
    return orvo::com::internal::AllocBstr(s);
}

HRESULT NumberToBstr(const VARIANT& v, USHORT flags, BSTR* out) {
    std::string s;
    switch (v.vt) {
    // Seven digits hide the binary error of a float: 0.1f widened to double is about
    // 0.10000000149, yet it prints as 0.1.
    case VT_R4: *out = FormatReal(v.fltVal, 7); return *out ? S_OK : E_OUTOFMEMORY;
    case VT_R8:
    case VT_DATE: *out = FormatReal(v.dblVal, 15); return *out ? S_OK : E_OUTOFMEMORY;
    case VT_BOOL:
        if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL)) s = v.boolVal ? "True" : "False";
        else s = v.boolVal ? "-1" : "0";
        break;
    case VT_UI8: s = std::to_string(v.ullVal); break;
    case VT_CY: {
        // Up to four decimals, without trailing zeros.
        const LONGLONG c = v.cyVal.int64;
        // Negating as unsigned also works for INT64_MIN, whose positive counterpart does not fit a
        // LONGLONG.
        const ULONGLONG a = c < 0 ? ULONGLONG(0) - ULONGLONG(c) : ULONGLONG(c);
        s = (c < 0 ? "-" : "") + std::to_string(a / 10000);
        if (ULONGLONG frac = a % 10000) {
            std::string f = std::to_string(frac);
            // Leading zeros count: 10500 leaves frac 500, which is padded to 0500 and trimmed to
            // 05, giving 1.05. frac is not 0 here, so the trimming stops at a digit.
            f.insert(0, 4 - f.size(), '0');
            while (f.back() == '0') f.pop_back();
            s += "." + f;
        }
        break;
    }
    default: s = std::to_string(FromNumeric(v).i); break;
    }
    *out = orvo::com::internal::AllocBstr(s);
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Accepts true and false in any letter case, plain or between # marks, and otherwise any text
// ParseNumber takes, with nonzero as true. Every failure is reported as DISP_E_TYPEMISMATCH, even
// one ParseNumber calls an overflow.
HRESULT BstrToBool(BSTR text, VARIANT_BOOL* out) {
    std::string s = Utf16ToUtf8(text, SysStringLen(text));
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    std::string t = a == std::string::npos ? "" : s.substr(a, b - a + 1);
    for (auto& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (t == "true" || t == "#true#") {
        *out = VARIANT_TRUE;
        return S_OK;
    }
    if (t == "false" || t == "#false#") {
        *out = VARIANT_FALSE;
        return S_OK;
    }
    Number n;
    HRESULT hr = ParseNumber(text, &n);
    if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
    *out = n.AsDouble() != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Writes n into out as type vt. out->vt is set before the range check, so on failure out has the
// new type without a usable value; Convert resets it with VariantInit.
HRESULT StoreNumber(const Number& n, VARTYPE vt, VARIANT* out) {
    LONGLONG v = 0;
    HRESULT hr = S_OK;
    out->vt = vt;
    switch (vt) {
    case VT_I1:
        hr = ToInteger(n, -128, 127, &v);
        out->cVal = CHAR(v);
        break;
    case VT_UI1:
        hr = ToInteger(n, 0, 255, &v);
        out->bVal = BYTE(v);
        break;
    case VT_I2:
        hr = ToInteger(n, -32768, 32767, &v);
        out->iVal = SHORT(v);
        break;
    case VT_UI2:
        hr = ToInteger(n, 0, 65535, &v);
        out->uiVal = USHORT(v);
        break;
    case VT_I4:
    case VT_INT:
        hr = ToInteger(n, INT32_MIN, INT32_MAX, &v);
        out->lVal = LONG(v);
        break;
    case VT_UI4:
    case VT_UINT:
        hr = ToInteger(n, 0, UINT32_MAX, &v);
        out->ulVal = ULONG(v);
        break;
    case VT_I8:
        hr = ToInteger(n, INT64_MIN, INT64_MAX, &v);
        out->llVal = v;
        break;
    case VT_UI8:
        hr = ToInteger(n, 0, UINT64_MAX, &v);
        out->ullVal = ULONGLONG(v);
        break;
    case VT_R4: {
        double d = n.AsDouble();
        if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return DISP_E_OVERFLOW;
        out->fltVal = float(d);
        break;
    }
    case VT_R8:
    case VT_DATE: out->dblVal = n.AsDouble(); break;
    case VT_BOOL: out->boolVal = n.AsDouble() != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_CY: {
        constexpr LONGLONG kScale = 10000;
        if (n.isInt && !n.isUnsigned) {
            // Testing before the multiplication keeps it from overflowing; the largest whole
            // amount accepted is 922337203685477.
            if (n.i > INT64_MAX / kScale || n.i < INT64_MIN / kScale) return DISP_E_OVERFLOW;
            out->cyVal.int64 = n.i * kScale;
            break;
        }
        // 1.23456 scales to 12345.6 and is stored as 12346, which stands for 1.2346.
        const double r = std::nearbyint(n.AsDouble() * double(kScale));  // ties to even
        // Written as a negated range so that NaN, for which both comparisons are false, is
        // rejected too.
        if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return DISP_E_OVERFLOW;
        out->cyVal.int64 = LONGLONG(r);
        break;
    }
    default: return DISP_E_TYPEMISMATCH;
    }
    return hr;
}

bool IsKnownTarget(VARTYPE vt) {
    return IsNumericType(vt) || vt == VT_EMPTY || vt == VT_NULL || vt == VT_BSTR || vt == VT_ERROR ||
           vt == VT_DISPATCH || vt == VT_UNKNOWN;
}

// src holds a value directly (not by reference); result is a fresh VARIANT.
HRESULT Convert(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT* result) {
    VariantInit(result);
    // Must come before the array, VT_NULL and VT_ERROR tests, which would otherwise refuse a plain
    // copy to the same type.
    if (src.vt == vt) return VariantCopy(result, &src);
    if ((vt & VT_ARRAY) || (src.vt & VT_ARRAY)) return DISP_E_TYPEMISMATCH;
    switch (src.vt) {
    case VT_NULL: return DISP_E_TYPEMISMATCH;
    case VT_ERROR: return DISP_E_TYPEMISMATCH;
    case VT_EMPTY:
        if (vt == VT_BSTR) {
            result->vt = VT_BSTR;
            result->bstrVal = SysAllocStringLen(nullptr, 0);
            return result->bstrVal ? S_OK : E_OUTOFMEMORY;
        }
        if (IsNumericType(vt)) return StoreNumber(Number{}, vt, result);
        if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
            result->vt = vt;  // Empty stands for Nothing
            return S_OK;
        }
        return DISP_E_TYPEMISMATCH;
    case VT_BSTR:
        if (vt == VT_BOOL) {
            result->vt = VT_BOOL;
            return BstrToBool(src.bstrVal, &result->boolVal);
        }
        if (IsNumericType(vt)) {
            Number n;
            HRESULT hr = ParseNumber(src.bstrVal, &n);
            if (FAILED(hr)) return hr;
            hr = StoreNumber(n, vt, result);
            if (FAILED(hr)) VariantInit(result);
            return hr;
        }
        return DISP_E_TYPEMISMATCH;
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
            if (!src.punkVal) {
                result->vt = vt;
                return S_OK;
            }
            void* p = nullptr;
            // QueryInterface returns a reference that its caller owns; it passes straight into
            // result, so no AddRef is needed.
            HRESULT hr = src.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &p);
            if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
            result->vt = vt;
            result->punkVal = static_cast<IUnknown*>(p);
            return S_OK;
        }
        if (flags & VARIANT_NOVALUEPROP) return DISP_E_TYPEMISMATCH;
        // Other targets take the object's default (value) property.
        IDispatch* disp = nullptr;
        if (!src.punkVal || FAILED(src.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp))) ||
            !disp)
            return DISP_E_TYPEMISMATCH;
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        VARIANT value;
        VariantInit(&value);
        HRESULT hr = disp->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
        disp->Release();
        if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
        // The default property is followed one step only: an object as its value ends the
        // conversion. By-reference values are refused because Convert works on values held
        // directly.
        if (value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN || (value.vt & VT_BYREF)) {
            VariantClear(&value);
            return DISP_E_TYPEMISMATCH;
        }
        // Convert gives result its own copy of what it needs, so value is cleared whether the
        // conversion succeeds or not.
        hr = Convert(value, flags | VARIANT_NOVALUEPROP, vt, result);
        VariantClear(&value);
        return hr;
    }
    default: break;
    }
    if (!IsNumericType(src.vt)) return DISP_E_BADVARTYPE;
    if (vt == VT_BSTR) {
        result->vt = VT_BSTR;
        return NumberToBstr(src, flags, &result->bstrVal);
    }
    if (IsNumericType(vt)) {
        HRESULT hr = StoreNumber(FromNumeric(src), vt, result);
        if (FAILED(hr)) VariantInit(result);
        return hr;
    }
    return DISP_E_TYPEMISMATCH;
}

}  // namespace

bool orvo::com::internal::IsNumericVariantType(VARTYPE vt) { return IsNumericType(vt); }

HRESULT VariantChangeTypeEx(VARIANTARG* dest, const VARIANTARG* src, LCID, USHORT flags, VARTYPE vt) {
    if (!dest || !src) return E_INVALIDARG;
    if (!orvo::com::internal::IsValidVariantType(src->vt)) return DISP_E_BADVARTYPE;
    if (vt & VT_BYREF) return DISP_E_BADVARTYPE;
    // Array targets pass this test because Convert can copy an array of the same type; other array
    // conversions end there with DISP_E_TYPEMISMATCH.
    if (!(vt & VT_ARRAY) && !IsKnownTarget(vt)) return DISP_E_BADVARTYPE;
    VARIANT result;
    HRESULT hr;
    if (src->vt & VT_BYREF) {
        VARIANT value;
        VariantInit(&value);
        hr = VariantCopyInd(&value, src);
        if (FAILED(hr)) return hr;
        hr = Convert(value, flags, vt, &result);
        VariantClear(&value);
    } else {
        // Conversion only reads its source: a value held directly needs no copy first.
        hr = Convert(*src, flags, vt, &result);
    }
    if (FAILED(hr)) return hr;
    // The destination changes only on success (it may be the source).
    if (dest != src) {
        // result is already independent of src and dest, so clearing dest cannot take away data it
        // needs. If clearing fails, result has no owner yet and must be released here.
        hr = VariantClear(dest);
        if (FAILED(hr)) {
            VariantClear(&result);
            return hr;
        }
    } else if (!(src->vt & VT_BYREF)) {
        VariantClear(dest);
    }
    *dest = result;
    return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, USHORT flags, VARTYPE vt) {
    return VariantChangeTypeEx(dest, src, 0x409, flags, vt);
}
