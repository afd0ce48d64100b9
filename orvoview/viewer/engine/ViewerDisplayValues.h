// Conversions of a view property's values as the runtime converts a Variant
// (error 13 for a value that is no number, 6 beyond the range). FlagScope
// comes along for the display's files.
#pragma once

#include <cmath>
#include <limits>

#include "orvoview/viewer/engine/FlagScope.h"
#include "orvoview/viewer/engine/ViewerDisplay.h"
#include "platform/forms/core/Conversion.h"

namespace orvoview::viewer {

inline double ToDouble(const PropertyValue& v) {
    if (std::holds_alternative<std::monostate>(v)) return 0;  // a missing value reads as 0
    if (const double* d = std::get_if<double>(&v)) return *d;
    if (const String* s = std::get_if<String>(&v)) return orvo::forms::CDbl(*s);
    orvo::forms::Raise(orvo::forms::errTypeMismatch);
}

inline int32_t ToLong(const PropertyValue& v) {
    const double d = std::nearbyint(ToDouble(v));  // halves to even
    if (!(d >= std::numeric_limits<int32_t>::min() && d <= std::numeric_limits<int32_t>::max()))
        orvo::forms::Raise(orvo::forms::errOverflow);
    return int32_t(d);
}

inline int16_t ToInteger(const PropertyValue& v) {
    const int32_t l = ToLong(v);
    if (l < std::numeric_limits<int16_t>::min() || l > std::numeric_limits<int16_t>::max())
        orvo::forms::Raise(orvo::forms::errOverflow);
    return int16_t(l);
}

inline float ToSingle(const PropertyValue& v) { return float(ToDouble(v)); }
inline bool ToBool(const PropertyValue& v) { return ToDouble(v) != 0; }
inline bool IsMissing(const PropertyValue& v) { return std::holds_alternative<std::monostate>(v); }

inline String ToText(const PropertyValue& v) {
    if (const String* s = std::get_if<String>(&v)) return *s;
    if (const double* d = std::get_if<double>(&v)) return orvo::forms::CStr(*d);
    if (IsMissing(v)) return {};
    orvo::forms::Raise(orvo::forms::errTypeMismatch);
}

inline ByteVariant ToObjects(const PropertyValue& v) {
    if (const ByteVariant* b = std::get_if<ByteVariant>(&v)) return *b;
    if (IsMissing(v)) return std::nullopt;
    orvo::forms::Raise(orvo::forms::errTypeMismatch);
}

}  // namespace orvoview::viewer
