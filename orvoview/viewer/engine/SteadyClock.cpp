/*
 * Gives the viewer a millisecond count from the steady clock, cut to 32 bits, so it wraps.
 */
#include "orvoview/viewer/engine/ViewerServices.h"

#include <chrono>

namespace orvoview::viewer {

uint32_t SteadyClock::Milliseconds() {
    return uint32_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

}  // namespace orvoview::viewer
