// A short-hold mutex excludes like any mutex, whether a waiter gets it while
// spinning or only after it gave up spinning and slept.
#include <gtest/gtest.h>
#include <pthread.h>

#include <thread>
#include <vector>

#include "platform/threads.h"

namespace {

namespace platform = logmgr::platform;

TEST(ShortHoldLockContract, ExcludesShortAndLongHolders) {
    pthread_mutex_t mutex;
    ASSERT_TRUE(platform::initShortHoldMutex(mutex));
    // More threads than cores, and now and then a hold far longer than the
    // spin: waiters take both paths. A plain counter, so a lock that let two
    // holders in loses increments (and ThreadSanitizer reports the race).
    const int kThreads = 4;
    const int kRounds = 20000;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                ASSERT_TRUE(platform::lockShortHoldMutex(mutex));
                const long seen = counter;
                if (round % 512 == 0) {
                    volatile long busy = 0;
                    for (int i = 0; i < 200000; ++i) busy = busy + i;
                }
                counter = seen + 1;
                pthread_mutex_unlock(&mutex);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(counter, static_cast<long>(kThreads) * kRounds);
    pthread_mutex_destroy(&mutex);
}

}  // namespace
