// The overlay (corner) texts of one image as the viewer builds them.
#pragma once

#include "platform/forms/core/Err.h"
#include <vector>

namespace orvoview {

using orvo::forms::String;

struct clsTopTextColl {
    std::vector<String> Items;
};

}  // namespace orvoview
