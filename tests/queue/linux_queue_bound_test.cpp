// A crash handler that runs on the queue thread and logs while the queue is
// at its bound: the queue thread would wait for itself, so its call must not
// wait; its record is queued beyond the bound and written.
#include <pthread.h>
#include <signal.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <string>

#include "log/statistics.h"
#include "queue_harness.h"

using namespace queuetest;
using logmgr::stats::counters;
using testsupport::waitFor;

namespace {

const char kHandlerText[] = "logged by a handler on the queue thread";
QueueMgr* handlerQueue = nullptr;
std::atomic<bool> handlerReturned{false};

void logFromHandler(int) {
    handlerQueue->pushText(nsCLog::TARGET_FILE, nsCLog::SEVERITY_FATAL, kHandlerText,
                           sizeof kHandlerText - 1);
    handlerReturned.store(true);
}

// The thread of this process with that name; 0 when there is none.
long threadNamed(const std::string& name) {
    long found = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return 0;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const std::string comm =
            testsupport::readFile(std::string("/proc/self/task/") + entry->d_name + "/comm");
        if (comm == name + "\n") found = std::atol(entry->d_name);
    }
    closedir(tasks);
    return found;
}

// The state letter of a thread ('S': asleep in the kernel).
char threadState(long tid) {
    const std::string stat =
        testsupport::readFile("/proc/self/task/" + std::to_string(tid) + "/stat");
    const std::size_t paren = stat.rfind(')');
    return paren == std::string::npos || paren + 2 >= stat.size() ? '?' : stat[paren + 2];
}

}  // namespace

TEST(QueueBoundLinux, CallsOnTheQueueThreadNeverWait) {
    const std::size_t kBound = 64 * 1024;
    QueueHarness h;
    h.build(500, 100, false);
    // Long enough that a wait would outlast this test's deadline.
    h.queue->setQueueBound(kBound, QueueBound::WAIT, 30000);
    h.startThread();
    ASSERT_EQ(pthread_setname_np(h.worker.native_handle(), "lmbound"), 0);
    const long queueThread = threadNamed("lmbound");
    ASSERT_NE(queueThread, 0);
    const std::uint64_t submittedBefore = counters().submitted.load();
    const std::uint64_t fullBefore = counters().queueFull.load();
    {
        WriterHold hold(*h.queue);
        const std::string filler(100, 'f');
        while (h.queue->backlogBytes() < kBound)
            h.queue->pushText(nsCLog::TARGET_FILE, nsCLog::SEVERITY_INFO, filler.data(),
                              filler.size());
        // Asleep at the held file lock, with a batch taken and queueMutex
        // free: the one place the handler below may interrupt it safely.
        ASSERT_TRUE(waitFor([&] {
            return counters().submitted.load() > submittedBefore && threadState(queueThread) == 'S';
        }));
        handlerQueue = h.queue.get();
        struct sigaction action, previous;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = logFromHandler;
        sigemptyset(&action.sa_mask);
        ASSERT_EQ(sigaction(SIGUSR2, &action, &previous), 0);
        ASSERT_EQ(pthread_kill(h.worker.native_handle(), SIGUSR2), 0);
        EXPECT_TRUE(waitFor([] { return handlerReturned.load(); }));
        EXPECT_EQ(counters().queueFull.load(), fullBefore);
        hold.release();
        // The handler may still run if it waited; restore only once it is done.
        waitFor([] { return handlerReturned.load(); }, std::chrono::seconds(60));
        sigaction(SIGUSR2, &previous, nullptr);
    }
    h.stopThread();
    EXPECT_EQ(countContaining(h.fileMessages(), kHandlerText), 1);
}
