// The pending-record store: records come out in the order they went in,
// whole, whether their texts were copied into its chunks or kept in their
// own memory, across chunk boundaries, across the swap-and-clear turns of
// the queue thread that reuse the chunks, across a slice's release, and when
// a gathered queue is linked in behind the records already held.
#include "logmgr/record_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records per chunk for texts of the sizes below, roughly; the sizes cross
// chunk boundaries at every turn.
const std::size_t kPerChunk = RecordQueue::CHUNK_BYTES / 48;
const std::size_t kLong = RecordQueue::MAX_INLINE_TEXT + 1;

// Every seventh text is too long to be copied into a chunk; the others
// differ in length, so that records are not all alike in size.
std::string textOf(std::size_t n) {
    std::string text = "record " + std::to_string(n);
    if (n % 7 == 3) return text + std::string(kLong, 'L');
    return text + std::string(n % 13, '.');
}

void appendNumbered(RecordQueue& queue, std::size_t first, std::size_t count) {
    for (std::size_t n = first; n < first + count; ++n) {
        ASSERT_TRUE(
            queue.push_back(InternalLogObj(nsCLog::TARGET_FILE, nsCLog::SEVERITY_INFO, textOf(n))));
    }
}

// The texts, in iteration order, must be those of first .. first+count-1.
void expectNumbered(const RecordQueue& queue, std::size_t first, std::size_t count) {
    ASSERT_EQ(queue.size(), count);
    EXPECT_EQ(queue.empty(), count == 0);
    std::vector<InternalLogObj> copy(queue.begin(), queue.end());
    ASSERT_EQ(copy.size(), count);
    for (std::size_t i = 0; i < count; ++i)
        ASSERT_EQ(copy[i].message, textOf(first + i)) << "at " << i;
}

// Sizes that fit the memory an earlier turn left, that need more, and that
// go past what clear() keeps.
const std::size_t kSizes[] = {
    0, 1, 5, 3, 300, 301, 2, kPerChunk + 7, kPerChunk - 1, 1, 2 * kPerChunk, 20 * kPerChunk, 4};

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
                EXPECT_EQ(batch.back().message(), textOf(next + size - 1));
            }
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

// A record's fields besides its text travel with it, and a text given by
// its bytes is copied: the caller's buffer may change afterwards.
TEST(RecordQueueTest, KeepsEveryFieldOfARecord) {
    RecordQueue queue;
    InternalLogObj located(nsCLog::TARGET_BOTH, nsCLog::SEVERITY_WARN, "file.cpp | 12 | text");
    located.hasCodeLocation = true;
    located.codeLine = 12;
    located.codeFileLength = 8;
    InternalLogObj remote(nsCLog::TARGET_SYSLOG, nsCLog::SEVERITY_FATAL, std::string(kLong, 'r'));
    remote.remote = true;
    ASSERT_TRUE(queue.push_back(InternalLogObj(located)));
    ASSERT_TRUE(queue.push_back(InternalLogObj(remote)));
    char buffer[] = "from a buffer";
    ASSERT_NE(queue.appendText(nsCLog::TARGET_FILE, nsCLog::SEVERITY_DEBUG, buffer, 4), nullptr);
    buffer[0] = 'X';

    std::vector<InternalLogObj> out(queue.begin(), queue.end());
    ASSERT_EQ(out.size(), 3u);
    const InternalLogObj* sent[] = {&located, &remote};
    for (int i = 0; i < 2; ++i) {
        const InternalLogObj& expected = *sent[i];
        const InternalLogObj& got = out[i];
        EXPECT_EQ(got.message, expected.message);
        EXPECT_EQ(got.target, expected.target);
        EXPECT_EQ(got.severity, expected.severity);
        EXPECT_EQ(got.hasCodeLocation, expected.hasCodeLocation);
        EXPECT_EQ(got.codeLine, expected.codeLine);
        EXPECT_EQ(got.codeFileLength, expected.codeFileLength);
        EXPECT_EQ(got.remote, expected.remote);
    }
    EXPECT_EQ(out[2].message, "from");
    EXPECT_EQ(out[2].severity, nsCLog::SEVERITY_DEBUG);
    EXPECT_FALSE(out[2].remote);
}

// Records gathered elsewhere (a connection's read) come out behind those
// already held and before any appended afterwards; the gathering queue is
// left empty and usable.
TEST(RecordQueueTest, SplicedRecordsKeepTheirPlace) {
    RecordQueue queue;
    RecordQueue gathered;
    appendNumbered(queue, 0, 10);
    appendNumbered(gathered, 10, 3 * kPerChunk);
    queue.splice(gathered);
    expectNumbered(gathered, 0, 0);
    appendNumbered(queue, 10 + 3 * kPerChunk, 5);
    expectNumbered(queue, 0, 15 + 3 * kPerChunk);

    queue.lendKept(gathered);
    appendNumbered(gathered, 0, 2);
    expectNumbered(gathered, 0, 2);
}

// The queue thread gives back the memory of a written slice before the
// batch ends: the records from the slice's end on stay readable, from an
// iterator taken before the release and from begin().
TEST(RecordQueueTest, ReleaseKeepsTheRecordsNotYetWritten) {
    RecordQueue batch;
    const std::size_t total = 5 * kPerChunk;
    appendNumbered(batch, 0, total);
    RecordQueue::iterator next = batch.begin();
    for (std::size_t i = 0; i < 2 * kPerChunk + 3; ++i) ++next;
    const std::size_t from = next.index();
    batch.release(next);

    EXPECT_LT(batch.size(), total);
    EXPECT_GE(batch.size(), total - from);
    std::size_t at = from;
    for (RecordQueue::const_iterator record = next; record.pointsToRecord(); ++record, ++at)
        ASSERT_EQ(record->message(), textOf(at));
    EXPECT_EQ(at, total);
    at = batch.begin().index();
    for (const RecordQueue::Record& record : batch) ASSERT_EQ(record.message(), textOf(at++));
    EXPECT_EQ(at, total);

    batch.release(batch.end());
    EXPECT_TRUE(batch.empty());
}

}  // namespace
