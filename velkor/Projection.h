// Where one image lies on another: the projected corners of image a and the
// end points of the line along which a's plane crosses b, in b's pixel grid.
#pragma once

#include <cstdint>

#include "velkor/ImageData.h"

namespace velkor {

// Writes all eight corner values (x, y of top-left, top-right, bottom-right,
// bottom-left) and only the end points it finds (x0, y0, x1, y1); callers zero
// the end points first. Coordinates outside b's grid are returned as computed.
void ProjectImage(const ImageData& a, const ImageData& b, int32_t corners[8], int32_t endpoints[4]);

}  // namespace velkor
