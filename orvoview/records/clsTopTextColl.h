// The overlay (corner) texts of one image as the viewer builds them.
#pragma once

#include "platform/forms/core/Err.h"
#include <memory>
#include <vector>

namespace orvoview {

namespace viewer {
class clsTopTextColl;
}

using orvo::forms::String;

struct clsTopTextColl {
    std::vector<String> Items;
    // The viewer's built overlay texts of the image (viewer/engine/ViewerTopTextColl.h), made on first showing.
    std::shared_ptr<viewer::clsTopTextColl> Viewer;
};

}  // namespace orvoview
