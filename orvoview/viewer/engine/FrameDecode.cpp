/*
 * Decodes a single frame with the decoder control and hands its bitmap to the frame cache,
 * remembering frames that fail.
 */
#include "orvoview/viewer/engine/FrameDecode.h"

#include <algorithm>

namespace orvoview::viewer {

int64_t FrameBytes(ICell& view) {
    // Bits are rounded up to whole bytes: 12 give 2, while 1 is raised to 8 and gives 1.
    const int64_t bytes = (std::max(view.ImageBitCount(), 8) + 7) / 8;
    return int64_t(std::max(view.ImageWidth(), 0)) * std::max(view.ImageHeight(), 0) * bytes;
}

bool DecodeFrameIntoCache(ICell& decoder, clsCacheColl& cache, int32_t n, std::set<int32_t>& failed,
                          const std::function<void(const orvo::forms::RuntimeError*)>& report) {
    if (failed.count(n)) return false;
    Handle h = 0, a = 0;
    BitInfo bi;
    int64_t bytes = 0;
    try {
        decoder.LoadFrame(n);
        // Measured before DetachImage, after which the decoder no longer holds the image.
        bytes = FrameBytes(decoder);
        decoder.DetachImage(h, bi, a, true);
    } catch (const orvo::forms::RuntimeError& e) {
        failed.insert(n);
        report(&e);
        return false;
    }
    if (!h) {
        failed.insert(n);
        report(nullptr);
        return false;
    }
    cache.Update(h, bi, n, 0, false, bytes);
    return true;
}

}  // namespace orvoview::viewer
