// The viewer window in the colours of the viewer settings: background,
// text, frames (the background shaded by 50) and the green focus frame,
// thumbnails on the background shaded by 15. Set once while the window loads.
#pragma once

#include <cstdint>
#include <vector>

#include "orvoview/viewer/engine/clsView.h"

namespace orvoview::viewer {

// The window's controls by name and index (-1: not an array), one colour property at a time.
class IColourTargets {
public:
    virtual ~IColourTargets() = default;
    virtual void SetColour(const String& control, int32_t index, const String& property, int32_t value) = 0;
    virtual int32_t Colour(const String& control, int32_t index, const String& property) = 0;
};

// The thumbnail background of a viewer background.
int32_t ThumbnailBackColor(int32_t back);

// buttons: the indexes of pbMain.
void ApplyColorScheme(const clsView& view, IColourTargets& target, const std::vector<int32_t>& buttons);

}  // namespace orvoview::viewer
