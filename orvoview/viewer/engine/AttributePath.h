// DICOM attributes of the image in a cell read by a path of tags:
// "&H00081111:1>&H00081150" walks into item 1 of a sequence, "MF>group>tag"
// reads inside a frame's functional group. Everything goes through the
// control; a step that finds nothing ends in Empty, never an error of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "orvoview/viewer/engine/ICell.h"

namespace orvoview::viewer {

// Shared and Per-frame Functional Groups Sequences.
constexpr int32_t kSharedGroups = 0x52009229;
constexpr int32_t kPerFrameGroups = 0x52009230;

// The leading number of a path element: "&H" and hex digits, else decimal
// digits; blanks skipped; 0 without a number or beyond 32 bits (then *tooBig is set).
uint32_t PathNumber(const String& text, bool* tooBig = nullptr);

AttrValue GetAttributeByPath(ICell& View, const String& path);
// path "MF>group>tag..." inside frame's (1-based) functional group; else Empty.
AttrValue GetFrameAttributeByPath(ICell& View, const String& path, int32_t frame);
AttrValue EvaluateSequencePath(ICell& View, const std::vector<String>& elements, Handle start, size_t first);
// The group's item for the frame: the shared one, else the frame's own; 0 when none.
Handle FindFunctionalGroup(ICell& View, int32_t frame, int32_t groupTag);
AttrValue GetFrameGroupValue(ICell& View, int32_t frame, int32_t groupTag, int32_t attrTag);
bool HasFunctionalGroups(ICell& View);
// The handle of item index of the attribute inside current, only when it is
// a sequence (SQ): an integer of another VR is never taken for an item. 0 when none.
Handle SequenceItem(ICell& View, Handle current, int32_t tag, int32_t index);

}  // namespace orvoview::viewer
