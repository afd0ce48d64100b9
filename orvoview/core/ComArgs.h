// Arguments of late-bound calls on a hosted control (OleControl's Call and
// CallById): the runtime's text and 32-bit integers as VARIANTs.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/com/variant.h"
#include "platform/forms/core/Err.h"

namespace orvoview::comarg {

inline orvo::com::Variant Text(const orvo::forms::String& s) { return orvo::com::Variant(std::u16string_view(s)); }
inline orvo::com::Variant Long(int32_t v) { return orvo::com::Variant(LONG(v)); }

}  // namespace orvoview::comarg
