// Case folding of names as Windows compares them (upper-cased UTF-16 units).
// Platform-internal: registry key names and CD path components.
#pragma once

#include <string>

namespace orvo {
std::u16string FoldCase(const std::u16string& name);
}  // namespace orvo
