// The pending-record store: records come out in the order they went in,
// whether they went into its array or, once that was full, into its
// overflow, and across the swap-and-clear turns of the queue thread, which
// reuse and resize the array's memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logmgr/record_queue.h"

namespace {

const std::size_t kKept = RecordQueue::MAX_KEPT_RECORDS;

InternalLogObj numbered(std::size_t n) {
    return InternalLogObj(nsCLog::TARGET_FILE, nsCLog::SEVERITY_INFO, "record " + std::to_string(n));
}

void appendNumbered(RecordQueue& queue, std::size_t first, std::size_t count) {
    for (std::size_t n = first; n < first + count; ++n) queue.push_back(numbered(n));
}

// The texts, in iteration order, must be "record first" .. "record first+count-1".
void expectNumbered(const RecordQueue& queue, std::size_t first, std::size_t count) {
    ASSERT_EQ(queue.size(), count);
    EXPECT_EQ(queue.empty(), count == 0);
    std::vector<InternalLogObj> copy(queue.begin(), queue.end());
    ASSERT_EQ(copy.size(), count);
    for (std::size_t i = 0; i < count; ++i)
        ASSERT_EQ(copy[i].message, "record " + std::to_string(first + i)) << "at " << i;
}

// Sizes that fit the memory an earlier turn left, that overflow it, and
// that go past what clear() keeps.
const std::size_t kSizes[] = {0, 1, 5, 3, 300, 301, 2, kKept + 7, kKept - 1, 1, 2 * kKept, 4};

TEST(RecordQueueTest, KeepsOrderAcrossChunksAndReusedMemory) {
    // A producer's queue and the queue thread's batch, swapped every turn as
    // the queue thread does, so each size is appended into memory that an
    // earlier, differently sized turn left behind.
    RecordQueue pending;
    RecordQueue batch;
    std::size_t next = 0;
    for (int round = 0; round < 2; ++round) {
        for (std::size_t size : kSizes) {
            SCOPED_TRACE("size " + std::to_string(size) + ", round " + std::to_string(round));
            appendNumbered(pending, next, size);
            batch.swap(pending);
            EXPECT_TRUE(pending.empty());
            expectNumbered(batch, next, size);
            if (size > 0) {
                EXPECT_EQ(batch.back().message, "record " + std::to_string(next + size - 1));
            }
            for (InternalLogObj& record : batch) record.message.clear();  // as writing leaves them
            batch.clear();
            expectNumbered(batch, 0, 0);
            next += size;
        }
    }
}

TEST(RecordQueueTest, AppendsAfterClearStartAfresh) {
    RecordQueue queue;
    appendNumbered(queue, 0, 7);
    queue.clear();
    appendNumbered(queue, 1000, 3);
    expectNumbered(queue, 1000, 3);
}

}  // namespace
