/*
 * Splits the frames of a nuclear-medicine file into numbered groups and picks a display window for
 * a pixel range, each from its arguments alone.
 */
#include "orvoview/viewer/engine/NMFrames.h"

#include <cmath>

namespace orvoview::viewer {

NMGrouping GroupNMFrames(const std::vector<double>& vector, int32_t frames) {
    NMGrouping g;
    if (frames < 1) return g;
    g.group.assign(size_t(frames), 1);
    g.count = 1;
    bool usable = vector.size() >= size_t(frames) && vector.front() == 1;
    for (size_t i = 0; usable && i < size_t(frames); ++i) {
        const double v = vector[i];
        usable = std::isfinite(v) && v == std::trunc(v) && v >= INT16_MIN && v <= INT16_MAX;
    }
    if (!usable) return g;
    g.count = 0;
    // The values 1, 2, 3, 1, 2 give the groups 1, 1, 1, 2, 2 and a count of 2.
    for (size_t i = 0; i < size_t(frames); ++i) {
        if (vector[i] == 1) ++g.count;
        g.group[i] = g.count;
    }
    g.fromVector = true;
    return g;
}

NMWindow NMGroupWindow(float low, float high, int32_t imageWidth, int32_t imageCenter) {
    NMWindow w{high - low, (low + high) / 2};
    const float W = float(imageWidth);
    // With W = 1000 a width of 950 leaves 50, less than 100, so the image's window is taken.
    if (W > 0 && 0.1f * W > W - w.width) w = {W, float(imageCenter)};
    return w;
}

}  // namespace orvoview::viewer
