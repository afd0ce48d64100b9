// Decoding one frame of a multi-frame file into the frame cache, as the
// viewer's cine and the full screen's both do on a frame's first showing.
#pragma once

#include <cstdint>
#include <functional>
#include <set>

#include "orvoview/viewer/engine/ICell.h"
#include "orvoview/viewer/engine/clsCacheColl.h"
#include "platform/forms/core/Err.h"

namespace orvoview::viewer {

// Bytes of the image the control holds, a sample at least a byte.
int64_t FrameBytes(ICell& view);

// Frame n decoded by decoder into cache entry n. A frame in failed is not
// tried again; one that fails joins failed and goes to report, with the
// decoder's error or null when it gave no image. False when it failed.
bool DecodeFrameIntoCache(ICell& decoder, clsCacheColl& cache, int32_t n, std::set<int32_t>& failed,
                          const std::function<void(const orvo::forms::RuntimeError*)>& report);

}  // namespace orvoview::viewer
