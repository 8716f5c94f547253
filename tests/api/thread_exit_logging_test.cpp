// Calls that a host thread makes while it ends, from its thread-exit
// destructors: logged like any other, also after the library has let go of
// the thread's own state.
#include <gtest/gtest.h>
#include <pthread.h>

#include <climits>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "logmgr/api.h"
#include "manager/use_slots.h"
#include "support/service_fixture.h"

using testsupport::messagesIn;
using testsupport::ServiceTest;

namespace {

pthread_key_t exitKey;
const std::intptr_t kLastRound = 2;

// Logs in the first round of thread-exit destructors and, set again, in the
// second: by then every destructor the library keyed to the thread has run.
void logAtThreadExit(void* value) {
    const std::intptr_t round = reinterpret_cast<std::intptr_t>(value);
    logMessage(ZPLOG_LEVEL_ERROR, ZPLOG_TARGET_FILE, "exit round %d", static_cast<int>(round));
    if (round < kLastRound) pthread_setspecific(exitKey, reinterpret_cast<void*>(round + 1));
}

pthread_key_t lastRoundKey;

// Sets itself again until the last round of thread-exit destructors, after
// which none runs, and makes the thread's first call there.
void logFirstInTheLastRound(void* value) {
    const std::intptr_t round = reinterpret_cast<std::intptr_t>(value);
    if (round < PTHREAD_DESTRUCTOR_ITERATIONS) {
        pthread_setspecific(lastRoundKey, reinterpret_cast<void*>(round + 1));
        return;
    }
    logMessage(ZPLOG_LEVEL_ERROR, ZPLOG_TARGET_FILE, "first call in the last round");
}

}  // namespace

TEST_F(ServiceTest, CallsFromThreadExitDestructorsAreLogged) {
    ASSERT_TRUE(start({{"logfileThreshold", "ERROR"}}));
    ASSERT_EQ(pthread_key_create(&exitKey, logAtThreadExit), 0);
    std::thread host([] {
        logMessage(ZPLOG_LEVEL_ERROR, ZPLOG_TARGET_FILE, "running");
        pthread_setspecific(exitKey, reinterpret_cast<void*>(std::intptr_t{1}));
    });
    host.join();
    LogMgrFini();  // must not wait for the ended thread's calls
    pthread_key_delete(exitKey);

    EXPECT_EQ(messagesIn(logFile()),
              (std::vector<std::string>{"running", "exit round 1", "exit round 2"}));
}

// A thread whose first call comes in the last round of its thread-exit
// destructors takes a slot that no destructor of its own hands back; once
// the thread has ended, the slot is taken again, so that threads ending so
// do not pile slots up.
TEST_F(ServiceTest, FirstCallInTheLastDestructorRoundGivesItsSlotBack) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer ends its tracking of a thread in the last destructor "
                    "round: nothing it instruments may run there";
#endif
    ASSERT_TRUE(start({{"logfileThreshold", "ERROR"}}));
    // The library's keys exist before this one, whose destructor therefore
    // runs after theirs in each round: a key set there waits for a round
    // that does not come.
    logMessage(ZPLOG_LEVEL_ERROR, ZPLOG_TARGET_FILE, "running");
    ASSERT_EQ(pthread_key_create(&lastRoundKey, logFirstInTheLastRound), 0);
    const std::size_t before = logmgr::manager::claimedSlotCount();
    const int kThreads = 20;
    for (int i = 0; i < kThreads; ++i)
        std::thread([] {
            pthread_setspecific(lastRoundKey, reinterpret_cast<void*>(std::intptr_t{1}));
        }).join();
    // At most the slot of the last of them is still to be taken again.
    EXPECT_LE(logmgr::manager::claimedSlotCount(), before + 1);
    LogMgrFini();
    pthread_key_delete(lastRoundKey);
    EXPECT_EQ(testsupport::countLinesContaining(logFile(), "first call in the last round"),
              kThreads);
}
