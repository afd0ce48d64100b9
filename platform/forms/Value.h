// A property value as design tables, property bags and by-name access carry
// it: empty, Boolean, integer, floating point or text, converted on request
// with the runtime's rules (banker's rounding, "True"/"False", Val-free CDbl).
#pragma once

#include <cstdint>
#include <variant>

#include "platform/forms/core/Err.h"

namespace orvo::forms {

class Value {
public:
    Value() = default;
    Value(bool v) : v_(v) {}
    Value(int v) : v_(long(v)) {}
    Value(long v) : v_(v) {}
    Value(unsigned v) : v_(long(v)) {}
    Value(double v) : v_(v) {}
    Value(float v) : v_(double(v)) {}
    Value(const char16_t* v) : v_(String(v ? v : u"")) {}
    Value(String v) : v_(std::move(v)) {}

    bool IsEmpty() const { return v_.index() == 0; }
    bool IsText() const { return v_.index() == 4; }
    bool IsNumber() const { return v_.index() == 2 || v_.index() == 3; }
    // Error 13 when the value does not convert.
    bool AsBool() const;
    long AsLong() const;
    double AsDouble() const;
    String AsString() const;
    bool operator==(const Value& o) const { return v_ == o.v_; }

private:
    std::variant<std::monostate, bool, long, double, String> v_;
};

// One "Name = value" line of a design table.
struct Property {
    String name;
    Value value;
};

}  // namespace orvo::forms
