/*
 * Turns a stored property value into the type a caller asks for by switching on the variant's
 * index: 0 empty, 1 Boolean, 2 integer, 3 floating point, otherwise text. Empty gives false, zero
 * or empty text, and text goes through the parsers of Conversion, whose errors reach the caller.
 */
#include "platform/forms/Value.h"

#include "platform/forms/core/Conversion.h"

namespace orvo::forms {

bool Value::AsBool() const {
    switch (v_.index()) {
    case 0: return false;
    case 1: return std::get<bool>(v_);
    case 2: return std::get<long>(v_) != 0;
    case 3: return std::get<double>(v_) != 0;
    default: return CBool(std::get<String>(v_));
    }
}

// True becomes -1, not 1. A stored long is returned as it is; a double or text goes through CLng,
// which rounds 2.5 to 2 and raises an error outside 32 bits.
long Value::AsLong() const {
    switch (v_.index()) {
    case 0: return 0;
    case 1: return std::get<bool>(v_) ? -1 : 0;
    case 2: return std::get<long>(v_);
    case 3: return CLng(std::get<double>(v_));
    default: return CLng(std::get<String>(v_));
    }
}

double Value::AsDouble() const {
    switch (v_.index()) {
    case 0: return 0;
    case 1: return std::get<bool>(v_) ? -1 : 0;
    case 2: return double(std::get<long>(v_));
    case 3: return std::get<double>(v_);
    default: return CDbl(std::get<String>(v_));
    }
}

String Value::AsString() const {
    switch (v_.index()) {
    case 0: return {};
    case 1: return CStr(std::get<bool>(v_));
    case 2: return CStr(std::get<long>(v_));
    case 3: return CStr(std::get<double>(v_));
    default: return std::get<String>(v_);
    }
}

}  // namespace orvo::forms
