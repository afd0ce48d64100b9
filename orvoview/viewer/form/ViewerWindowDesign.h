// The viewer window's controls as designed (twips): the image cells, the
// player, the localizer and glass views, the toolbar with its sub-panels, the
// side column with its rows and the albums, the timers and the menus.
#pragma once

#include <cstdint>

#include "platform/forms/Form.h"

namespace orvoview::viewer {

orvo::forms::FormDesign ViewerWindowDesign();

// The image album's margin in the viewer (its grid's TBegin).
constexpr int32_t kImageAlbumMargin = 5;

}  // namespace orvoview::viewer
