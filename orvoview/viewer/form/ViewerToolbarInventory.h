// The viewer window's picture buttons as designed: container, place in
// twips, face, exclusive group, tooltip text id (or literal), caption tag.
#pragma once

#include <cstdint>
#include <vector>

#include "orvoview/viewer/engine/ViewerControls.h"

namespace orvoview::viewer {

struct ToolbarButtonDesign {
    int32_t index;
    const char16_t* container;  // "tools", "toolsColor", "toolsWidth" or "VPanel1(k)"
    int32_t left, top, width;   // twips; 330 high
    int32_t face;               // 0: no face strip
    int32_t group;
    int32_t tooltipId;           // 0: none or the literal
    const char16_t* tooltip;     // literal tooltip (when no id)
    const char16_t* tag;         // caption text id of a captioned button
    const char16_t* tagVariant;  // "-2" captioned, "-3" side-panel selectors
    bool visible;
};

const std::vector<ToolbarButtonDesign>& ToolbarButtons();
const ToolbarButtonDesign* FindButton(int32_t index);

// Separators pbSeparator of the toolbar panel: index and left (twips, 90 wide).
struct SeparatorDesign {
    int32_t index, left;
};
const std::vector<SeparatorDesign>& ToolbarSeparators();

}  // namespace orvoview::viewer
