// Several producers at once: every record written exactly once, each
// producer's records in its order, and the whole file in the order in which
// the pushes took the queue's locks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "log/diagnostic_tags.h"
#include "queue_harness.h"

using namespace queuetest;
using testsupport::waitFor;

namespace {

std::string message(int producer, int sequence) {
    return "p" + std::to_string(producer) + "-" + std::to_string(sequence);
}

void pushConcurrently(QueueMgr& queue, int producers, int each) {
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([&queue, p, each] {
            for (int i = 0; i < each; ++i) queue.push(record(900, 200, message(p, i)));
        });
    for (std::thread& t : threads) t.join();
}

// Each producer's records appear exactly once and in its order.
void expectEachOnceInProducerOrder(const std::vector<std::string>& file, int producers, int each) {
    ASSERT_EQ(file.size(), static_cast<size_t>(producers * each));
    std::vector<int> next(producers, 0);
    for (const std::string& line : file) {
        int producer = -1, sequence = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "p%d-%d", &producer, &sequence), 2) << line;
        ASSERT_GE(producer, 0);
        ASSERT_LT(producer, producers);
        ASSERT_EQ(sequence, next[producer]) << "producer " << producer;
        ++next[producer];
    }
}

}  // namespace

TEST(QueueOrder, FileFollowsTheOrderInWhichPushesTookTheLocks) {
    const int kProducers = 4, kEach = 1000;
    QueueHarness h;
    h.build(500, 100);
    h.startThread();
    pushConcurrently(*h.queue, kProducers, kEach);
    h.stopThread();

    std::vector<std::string> file = h.fileMessages();
    expectEachOnceInProducerOrder(file, kProducers, kEach);
    // The push diagnostic is written under both locks, so the diagnostic log
    // shows the order in which the pushes took them.
    std::vector<std::string> pushOrder;
    const std::string prefix = "LogMgr:DEBUG " LOGMGR_TAG_QUEUED " - 200|900|";
    for (const std::string& line : h.diagLines())
        if (line.compare(0, prefix.size(), prefix) == 0)
            pushOrder.push_back(line.substr(prefix.size()));
    EXPECT_EQ(file, pushOrder);
}

// Many records from several threads while the queue thread writes; meant to
// be run under ThreadSanitizer as well.
TEST(QueueOrder, StressManyProducers) {
    const int kProducers = 4, kEach = 50000;
    QueueHarness h;
    h.build(500, 100, false);
    h.startThread();
    pushConcurrently(*h.queue, kProducers, kEach);
    h.stopThread();
    expectEachOnceInProducerOrder(h.fileMessages(), kProducers, kEach);
}
