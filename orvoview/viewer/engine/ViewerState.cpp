/*
 * Sets up a window's shared state and looks up its cells.
 */
#include "orvoview/viewer/engine/ViewerState.h"

namespace orvoview::viewer {

// The argument is already moved from here, so the cache reads parts_.
ViewerState::ViewerState(ViewerParts parts)
    : parts_(std::move(parts)),
      mImage(std::make_unique<clsImages>()),
      mCache(std::make_unique<clsCacheColl>(parts_.makeScratch)) {}

ICell* ViewerState::Cell(int32_t i) const {
    if (i < 1 || i > int32_t(parts_.cells.size())) return nullptr;
    return parts_.cells[size_t(i - 1)];
}

}  // namespace orvoview::viewer
