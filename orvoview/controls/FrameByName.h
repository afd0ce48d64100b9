// Border and BorderColor by name, for the controls that draw a frame: a host
// (the viewer's colour scheme) sets and reads them so.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/forms/Control.h"
#include "platform/forms/core/Strings.h"

namespace orvoview {

// True when the name was one of the two.
template <class C>
bool SetFrameProperty(C& control, const orvo::forms::String& name, const orvo::forms::Value& value) {
    const orvo::forms::String n = orvo::forms::UCase(name);
    if (n == u"BORDER") control.Border(int32_t(value.AsLong()));
    else if (n == u"BORDERCOLOR") control.BorderColor(orvo::forms::OLE_COLOR(uint32_t(value.AsLong())));
    else return false;
    return true;
}

template <class C>
std::optional<orvo::forms::Value> FrameProperty(const C& control, const orvo::forms::String& name) {
    const orvo::forms::String n = orvo::forms::UCase(name);
    if (n == u"BORDER") return orvo::forms::Value(long(control.Border()));
    if (n == u"BORDERCOLOR") return orvo::forms::Value(long(control.BorderColor()));
    return std::nullopt;
}

}  // namespace orvoview
