// Names files to an imaging control that reads them ahead of its loads, on a
// thread of its own; a control that cannot is left as it is.
#pragma once

#include <vector>

#include "platform/forms/core/Strings.h"

struct IDispatch;

namespace orvoview {

void ReadAheadOn(IDispatch* control, const std::vector<orvo::forms::String>& fileNames);

}  // namespace orvoview
