// The bell: a ring is never lost, whether it comes before the sleeper sleeps
// or while it sleeps, and a sleeper with a limit wakes at it unrung.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/win32/bell.h"

namespace {

using orvo::Bell;
using Clock = Bell::Clock;

TEST(Bell, ARingAfterTheCountWasReadIsNotLost) {
    for (const bool wake : {true, false}) {
        Bell bell;
        const uint32_t seen = bell.Count();
        bell.Ring(wake);
        const auto limit = Clock::now() + std::chrono::seconds(60);
        bell.Wait(seen, limit);
        EXPECT_LT(Clock::now(), limit) << "wake " << wake;
    }
}

// The sleeper may be anywhere between reading the count and sleeping when the
// ring comes; rounds in a row meet each place.
TEST(Bell, ASleeperIsWokenByARingFromAnotherThread) {
    Bell bell;
    for (int round = 0; round < 2000; ++round) {
        std::atomic<bool> ready{false}, woken{false};
        std::thread sleeper([&] {
            const uint32_t seen = bell.Count();
            ready = true;
            bell.Wait(seen);
            woken = true;
        });
        while (!ready) std::this_thread::yield();
        bell.Ring();
        sleeper.join();  // a lost ring leaves it asleep: the test hangs
        ASSERT_TRUE(woken) << "round " << round;
    }
}

TEST(Bell, ASleeperWithALimitWakesAtItUnrung) {
    Bell bell;
    const auto limit = Clock::now() + std::chrono::milliseconds(20);
    bell.Wait(bell.Count(), limit);
    EXPECT_GE(Clock::now(), limit);
    bell.Wait(bell.Count(), Clock::now() - std::chrono::seconds(1));  // past already: at once
}

}  // namespace
