// Variant: an owning VARIANT. VariantClear on destruction and before every
// reuse; it is a VARIANT, so &v passes wherever a VARIANT* is expected.
//
//   Variant zoom(2.0f);                   // VT_R4, lent as &zoom
//   Variant v; obj->get_Value(v.Put());   // [out]: cleared first
//   *retval = v.Detach();                 // handed to the caller
#pragma once

#include <string_view>
#include <utility>

#include "platform/com/oleauto.h"

namespace orvo::com {

class Variant : public VARIANT {
public:
    Variant() noexcept { VariantInit(this); }
    Variant(LONG value) noexcept : Variant() {
        vt = VT_I4;
        lVal = value;
    }
    Variant(float value) noexcept : Variant() {
        vt = VT_R4;
        fltVal = value;
    }
    Variant(double value) noexcept : Variant() {
        vt = VT_R8;
        dblVal = value;
    }
    Variant(bool value) noexcept : Variant() {
        vt = VT_BOOL;
        boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    }
    Variant(std::u16string_view text) : Variant() {
        vt = VT_BSTR;
        bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
    }
    // A deep copy (VariantCopy) of a VARIANT someone else owns.
    static Variant Copy(const VARIANT& other) {
        Variant v;
        VariantCopy(&v, &other);
        return v;
    }
    Variant(const Variant& other) : Variant() { VariantCopy(this, &other); }
    Variant(Variant&& other) noexcept : VARIANT(other) { VariantInit(&other); }
    Variant& operator=(Variant other) noexcept {
        std::swap(static_cast<VARIANT&>(*this), static_cast<VARIANT&>(other));
        return *this;
    }
    ~Variant() { VariantClear(this); }

    void Clear() noexcept { VariantClear(this); }
    // For [out] parameters: cleared, then its address.
    VARIANT* Put() noexcept {
        VariantClear(this);
        return this;
    }
    // Takes over a VARIANT the caller owns (the source is left VT_EMPTY).
    void Attach(VARIANT& other) noexcept {
        VariantClear(this);
        static_cast<VARIANT&>(*this) = other;
        VariantInit(&other);
    }
    [[nodiscard]] VARIANT Detach() noexcept {
        VARIANT out = *this;
        VariantInit(this);
        return out;
    }
};

}  // namespace orvo::com
