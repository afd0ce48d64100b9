// View-script command lines kept on an image for the report montage.
#pragma once

#include <cstdint>
#include "platform/forms/core/Err.h"
#include <vector>

namespace orvoview {

using orvo::forms::String;

struct clsMontageAction {
    int32_t FrameNumber = 0;  // set by nobody: overlay texts read 0
    std::vector<String> Lines;
};

}  // namespace orvoview
