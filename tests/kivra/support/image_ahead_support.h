// Helpers of the reading-ahead tests: waiting for the decoding thread, and
// taking what it decoded.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "kivra/image/ImageAhead.h"

namespace aheadtest {

// Waits, with a generous bound, until the thread has decoded what it was asked.
inline bool Settled(ImageAhead& ahead) {
    for (int i = 0; i < 2000 && ahead.Busy(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !ahead.Busy();
}

// The decode of file once the thread has settled; Take leaves it to the
// caller while the thread holds its lock for a moment, so it is asked again.
inline std::unique_ptr<AheadImage> TakeSettled(ImageAhead& ahead, const std::string& file) {
    if (!Settled(ahead)) return nullptr;
    for (int i = 0; i < 100; ++i) {
        if (auto taken = ahead.Take(file)) return taken;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return nullptr;
}

}  // namespace aheadtest
