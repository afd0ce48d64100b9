#include "platform/win32/bell.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace orvo {

void Bell::Ring(bool wake) {
    count_.fetch_add(1, std::memory_order_seq_cst);
    if (wake && sleepers_.load(std::memory_order_seq_cst) > 0)
        syscall(SYS_futex, &count_, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

void Bell::Wait(uint32_t seen, Clock::time_point until) {
    // steady_clock is CLOCK_MONOTONIC, the clock of an absolute futex wait.
    timespec deadline{};
    const bool limited = until != Clock::time_point::max();
    if (limited) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(until.time_since_epoch()).count();
        deadline.tv_sec = time_t(ns / 1000000000);
        deadline.tv_nsec = long(ns % 1000000000);
    }
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    // A ring after seen was read either changed the count the kernel compares
    // with, or found this sleeper counted and wakes it.
    while (count_.load(std::memory_order_seq_cst) == seen) {
        const long r = syscall(SYS_futex, &count_, FUTEX_WAIT_BITSET_PRIVATE, seen, limited ? &deadline : nullptr,
                               nullptr, FUTEX_BITSET_MATCH_ANY);
        // Rung, or a signal: the count tells. At the limit (one already past
        // too), or one the kernel refuses: done.
        if (r != 0 && errno != EAGAIN && errno != EINTR) break;
    }
    sleepers_.fetch_sub(1, std::memory_order_seq_cst);
}

}  // namespace orvo
