// Grouping of a nuclear-medicine file's frames by the vector that its Frame
// Increment Pointer names (a value 1 starts a group), and the window of a
// group from its pixel range.
#pragma once

#include <cstdint>
#include <vector>

namespace orvoview::viewer {

struct NMGrouping {
    std::vector<int32_t> group;  // per frame (index 0 is frame 1): its group, from 1
    int32_t count = 0;           // number of groups
    bool fromVector = false;     // False: the vector was unusable and the file is one group
};

// A vector that is missing, shorter than the frames, holds a value that is
// not a whole number in 16-bit range, or does not start with 1 makes the
// whole file one group.
NMGrouping GroupNMFrames(const std::vector<double>& vector, int32_t frames);

struct NMWindow {
    float width = 0, center = 0;
};
// width = high - low, centre = their mean; a range wider than 90 % of the
// image's own window width W (W > 0) takes the image's window instead.
NMWindow NMGroupWindow(float low, float high, int32_t imageWidth, int32_t imageCenter);

}  // namespace orvoview::viewer
