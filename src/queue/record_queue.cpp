#include "logmgr/record_queue.h"

#include <algorithm>

void RecordQueue::clear() {
    const std::size_t held = size();
    records.clear();
    overflow.clear();
    const std::size_t wanted = std::min(held, MAX_KEPT_RECORDS);
    if (records.capacity() > MAX_KEPT_RECORDS) {
        // What a backlog needed is given back once it is written.
        std::vector<InternalLogObj>().swap(records);
        records.reserve(wanted);
    } else if (records.capacity() < wanted) {
        records.reserve(wanted);
    }
}

void RecordQueue::swap(RecordQueue& other) noexcept {
    records.swap(other.records);
    overflow.swap(other.overflow);
}
