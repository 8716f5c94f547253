// The service's counters behind LogMgrGetStats(). Relaxed atomics: each is
// an independent tally, read only for reporting.
#pragma once

#include <atomic>
#include <cstdint>

#include "logmgr/statistics.h"

namespace logmgr {
namespace stats {

struct Counters {
    std::atomic<std::uint64_t> submitted{0};
    std::atomic<std::uint64_t> discarded{0};
    std::atomic<std::uint64_t> fileProcessed{0};
    std::atomic<std::uint64_t> fileFailed{0};
    std::atomic<std::uint64_t> eventLogProcessed{0};
    std::atomic<std::uint64_t> eventLogFailed{0};
    std::atomic<std::uint64_t> connectionsAccepted{0};
    std::atomic<std::uint64_t> connectionsRefused{0};
    std::atomic<std::uint64_t> framesRejected{0};
    std::atomic<std::uint64_t> maxQueueSize{0};
    std::atomic<std::uint64_t> queueFull{0};
    std::atomic<std::uint64_t> queueDropped{0};
    std::atomic<std::uint64_t> queueWaitMicros{0};
};

// The process's counters; reset when a service starts.
Counters& counters();

void reset();

inline void count(std::atomic<std::uint64_t>& counter, std::uint64_t amount = 1) {
    counter.fetch_add(amount, std::memory_order_relaxed);
}

// Raises the high-water mark to `size` if it is higher.
void noteQueueSize(std::uint64_t size);

}  // namespace stats
}  // namespace logmgr
