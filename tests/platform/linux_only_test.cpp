// Behaviour of the Linux back-end that other systems have no counterpart
// for: signals, and the extended attribute that holds a creation time.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/xattr.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/poller.h"
#include "platform/waker.h"
#include "support/test_support.h"

namespace {

namespace platform = logmgr::platform;

void ignoreSignal(int) {}

// A signal that lands in a wait without a time limit ends it as "nothing
// ready" rather than as a failure, so the server just waits again.
TEST(LinuxOnly, SignalEndsAnUnlimitedWaitAsNothingReady) {
    struct sigaction action;
    struct sigaction previous;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = ignoreSignal;  // no SA_RESTART: the wait sees EINTR
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

    platform::Waker neverWoken;
    ASSERT_TRUE(neverWoken.isValid());
    std::atomic<bool> waitEnded{false};
    const pthread_t waiter = ::pthread_self();
    // The signal may come before the wait starts: keep sending until it ends.
    std::thread signaller([&] {
        while (!waitEnded.load()) {
            ::pthread_kill(waiter, SIGUSR1);
            std::this_thread::yield();
        }
    });
    std::vector<platform::PollEntry> entries{
        platform::PollEntry{neverWoken.socket(), true, false, 0}};
    int ready = platform::pollEntries(entries, -1);
    waitEnded = true;
    signaller.join();
    ::sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(ready, 0);
    EXPECT_EQ(entries[0].ready, 0u);
}

// A recorded creation time that is not a number is ignored: the file
// system's time counts instead.
TEST(LinuxOnly, UnreadableRecordedCreationTimeFallsBackToTheFileSystem) {
    testsupport::TempDir dir;
    const std::string path = dir.file("file");
    const long long before = platform::calendarSeconds();
    ASSERT_TRUE(platform::createEmptyFile(path));
    const long long after = platform::calendarSeconds();
    const char garbage[] = "12x";
    if (::setxattr(path.c_str(), "user.logmgr.created", garbage, sizeof garbage - 1, 0) != 0)
        GTEST_SKIP() << "no user extended attributes on " << dir.path();
    long long seconds = 0;
    ASSERT_TRUE(platform::readCreationTime(path, seconds));
    EXPECT_GE(seconds, before - 1);
    EXPECT_LE(seconds, after + 1);
}

}  // namespace

namespace {

// Linux keeps a variable set to the empty text (Windows' C runtime removes
// it instead).
TEST(LinuxOnly, EmptyVariableIsSeenHereAndByAChild) {
    const char kName[] = "LOGMGR_PLATFORM_CONTRACT";
    ASSERT_TRUE(platform::setEnvironmentVariable(kName, ""));
    const char* seen = std::getenv(kName);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(std::string(seen), "");
    EXPECT_TRUE(platformtest::childSeesVariable(kName, ""));
}

}  // namespace
