// The configuration keys of the in-process queue's bound: maxQueueBytes,
// queueFullPolicy and queueFullWaitMs, read once for the service and for
// logmgrd's warnings.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "logmgr/queue_bound.h"

namespace logmgr {
namespace api {

struct QueueBoundSettings {
    std::size_t maxQueueBytes = QueueBound::DEFAULT_MAX_BYTES;
    QueueBound::eFullPolicy queueFullPolicy = QueueBound::WAIT;
    long queueFullWaitMs = QueueBound::DEFAULT_WAIT_MILLIS;
};

// Reads the three keys; a missing or empty value takes the default, and so
// does a value that cannot be read, for which `problems` gets one sentence
// naming the setting and what the service uses instead.
//   maxQueueBytes    bytes, written as digits with an optional K, M or G
//                    (KiB, MiB, GiB); 0 for no bound
//   queueFullPolicy  "wait" or "drop", in any case
//   queueFullWaitMs  whole milliseconds, 0 or more
QueueBoundSettings readQueueBoundSettings(const std::map<std::string, std::string>& config,
                                          std::vector<std::string>& problems);

}  // namespace api
}  // namespace logmgr
