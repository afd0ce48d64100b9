#include "platform/forms/PropertyBag.h"

namespace orvo::forms {

Value PropertyBag::ReadProperty(const String& name, const Value& defaultValue) const {
    auto it = values_.find(name);
    return it == values_.end() ? defaultValue : it->second;
}

void PropertyBag::WriteProperty(const String& name, const Value& value, const Value& defaultValue) {
    // Compared as text so 1, 1.0 and "1" are one value, as the runtime's comparison of variants.
    if (!defaultValue.IsEmpty() && value.AsString() == defaultValue.AsString()) {
        values_.erase(name);
        return;
    }
    values_[name] = value;
}

}  // namespace orvo::forms
