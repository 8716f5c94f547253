#include "logmgr/record_queue.h"

#include <algorithm>

void RecordQueue::clear() {
    // The array never holds more than MAX_KEPT_RECORDS: a backlog beyond
    // that went to the overflow list, whose memory clear() gives back.
    const std::size_t wanted = std::min(size(), MAX_KEPT_RECORDS);
    records.clear();
    overflow.clear();
    if (records.capacity() < wanted) records.reserve(wanted);
}

void RecordQueue::swap(RecordQueue& other) noexcept {
    records.swap(other.records);
    overflow.swap(other.overflow);
}
