// What a host relies on before its process may end: a FATAL record and a
// wait for the written records (waitUntilWritten, behind LogMgrFlush) end
// the queue thread's gathering nap at once, and that wait is bounded when
// the output hangs.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "queue_harness.h"

using namespace queuetest;
using testsupport::waitFor;

namespace {

// Each turn's deadline an hour ahead: only a wake-up gets a record written.
long long anHourAhead() { return static_cast<long long>(std::time(nullptr)) + 3600; }

// A nap far longer than any wait below: a record written within the wait
// was taken because something ended the nap.
const long kMinuteNapMicros = 60L * 1000 * 1000;

struct NapEnder {
    const char* name;
    std::function<void(QueueMgr&)> act;
};

class QueueNapTest : public ::testing::TestWithParam<NapEnder> {};

TEST_P(QueueNapTest, EndsTheNapSoTheRecordsAreWrittenAtOnce) {
    QueueHarness h;
    h.build(500, 100);
    h.queue->setClock(anHourAhead);
    h.queue->setNap(kMinuteNapMicros);
    h.startThread();

    h.queue->push(record(900, 200, "before"));
    GetParam().act(*h.queue);
    EXPECT_TRUE(waitFor([&] { return h.fileMessages().size() >= 1; }));
    EXPECT_EQ(h.fileMessages().front(), "before");
    h.stopThread();
}

INSTANTIATE_TEST_SUITE_P(
    Enders, QueueNapTest,
    ::testing::Values(
        NapEnder{"FatalRecord", [](QueueMgr& q) { q.push(record(900, 500, "fatal")); }},
        NapEnder{"WaitUntilWritten", [](QueueMgr& q) { EXPECT_TRUE(q.waitUntilWritten(20000)); }}),
    [](const ::testing::TestParamInfo<NapEnder>& info) { return std::string(info.param.name); });

// A write that does not end (the appender's lock held, as a frozen file
// system would hold the write) makes the wait give up in time, and the
// wait succeeds once the write goes through.
TEST(QueueFlush, WaitGivesUpWhileTheOutputHangsAndSucceedsAfterwards) {
    QueueHarness h;
    h.build(500, 100);
    h.startThread();

    h.queue->fileAppender.mutexLock();
    h.queue->push(record(900, 200, "held"));
    ASSERT_TRUE(waitFor([&] { return h.queueEmpty(); }));
    h.queue->push(record(900, 200, "behind it"));
    EXPECT_FALSE(h.queue->waitUntilWritten(200));
    h.queue->fileAppender.mutexUnlock();

    EXPECT_TRUE(h.queue->waitUntilWritten(20000));
    EXPECT_EQ(h.fileMessages(), (std::vector<std::string>{"held", "behind it"}));
    h.stopThread();
    h.queue->push(record(900, 200, "after the queue thread"));
    EXPECT_FALSE(h.queue->waitUntilWritten(100)) << "no queue thread runs to write it";
}

}  // namespace
