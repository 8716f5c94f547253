// Calls that a host thread makes while it ends, from its thread-exit
// destructors: logged like any other, also after the library has let go of
// the thread's own state.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "logmgr/api.h"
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
