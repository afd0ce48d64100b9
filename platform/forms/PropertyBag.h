// The property bag a user control saves its properties into and reads them
// from: named values; a value equal to its default is not written, and a
// missing one reads as the default.
#pragma once

#include <map>

#include "platform/forms/Value.h"

namespace orvo::forms {

class PropertyBag {
public:
    Value ReadProperty(const String& name, const Value& defaultValue = {}) const;
    void WriteProperty(const String& name, const Value& value, const Value& defaultValue = {});
    bool Contains(const String& name) const { return values_.count(name) != 0; }
    const std::map<String, Value>& Values() const { return values_; }

private:
    std::map<String, Value> values_;  // names compared exactly
};

}  // namespace orvo::forms
