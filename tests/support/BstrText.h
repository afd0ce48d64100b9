// BSTRs from and to UTF-8 text, for assertions and arguments in tests.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/bstr.h"

namespace orvo_test {

// An owned BSTR of UTF-8 text.
orvo::com::Bstr MakeBstr(std::string_view utf8);
// The UTF-8 text of a BSTR; "" for null.
std::string Utf8(BSTR text);

}  // namespace orvo_test
