// A wake that is never lost and never waits for a lock: a thread about to
// sleep reads the bell's count, looks for work, and sleeps only while the
// count is still the one it read; whoever hands it work rings after. The
// interface thread rings without taking a lock a background thread may hold
// (a busy processor may have taken that thread off mid-way).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace orvo {

class Bell {
public:
    using Clock = std::chrono::steady_clock;

    uint32_t Count() const { return count_.load(std::memory_order_seq_cst); }
    // wake false: the sleeper looks again within a moment of its own, and the
    // ringer spares the system call.
    void Ring(bool wake = true);
    // Returns once the count is no longer seen, or at until (none: no limit).
    void Wait(uint32_t seen, Clock::time_point until = Clock::time_point::max());

private:
    std::atomic<uint32_t> count_{0};
    std::atomic<int> sleepers_{0};
};

}  // namespace orvo
