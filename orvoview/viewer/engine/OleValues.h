// A control's late-bound answers as numbers and texts, converted as the
// runtime converts a Variant; an answer that does not convert reads as 0 or
// an empty text, so one odd value never stops a whole cell's update.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/com/oleauto.h"
#include "platform/forms/core/Err.h"

namespace orvoview::viewer::ole {

// A CY (a font's size among them) holds its value x 10000.
inline constexpr double kCyScale = 10000.0;

inline double Number(const orvo::com::Variant& v) {
    orvo::com::Variant d;
    if (FAILED(VariantChangeType(d.Put(), &v, 0, VT_R8))) return 0;
    return d.dblVal;
}

inline int32_t Long(const orvo::com::Variant& v) { return int32_t(std::lrint(Number(v))); }

inline orvo::forms::String Text(const orvo::com::Variant& v) {
    if (v.vt == VT_BSTR) return v.bstrVal ? orvo::forms::String(v.bstrVal) : orvo::forms::String();
    orvo::com::Variant s;
    if (v.vt == VT_EMPTY || v.vt == VT_NULL || FAILED(VariantChangeType(s.Put(), &v, 0, VT_BSTR))) return {};
    return s.bstrVal ? orvo::forms::String(s.bstrVal) : orvo::forms::String();
}

}  // namespace orvoview::viewer::ole
