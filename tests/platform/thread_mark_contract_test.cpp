// A thread mark is held by one thread at a time. A thread that asks for it
// while another holds it for a moment (as takeOverFromEndedHolder() does
// while it looks) gets it once that holder lets go, not a refusal.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/threads.h"

namespace {

namespace platform = logmgr::platform;

TEST(ThreadMarkContract, HoldWaitsForAMomentaryHolder) {
    for (int round = 0; round < 200; ++round) {
        platform::ThreadMark mark;
        ASSERT_TRUE(mark.hold());
        std::atomic<bool> asking{false};
        std::atomic<bool> held{false};
        std::thread other([&] {
            asking.store(true);
            held.store(mark.hold());
            // Held: nobody else can take it over while this thread runs.
            if (held.load()) mark.letGo();
        });
        while (!asking.load()) std::this_thread::yield();
        mark.letGo();
        other.join();
        ASSERT_TRUE(held.load()) << "round " << round;
        // Free again: a look leaves it free, and it can be held.
        EXPECT_FALSE(mark.takeOverFromEndedHolder());
        EXPECT_TRUE(mark.hold());
        mark.letGo();
    }
}

}  // namespace
