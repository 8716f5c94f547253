/*
 * Keeps the manager link that the server's connections report to, guarded by a mutex, and hands
 * their records to that manager's queue or counts them as discarded.
 */
#include "net/connection_log_mgr.h"

#include "log/statistics.h"
#include "logmgr/queue_mgr.h"

namespace logmgr {
namespace net {

ConnectionLink& connectionLogMgr = *new ConnectionLink();

void ConnectionLink::store(const manager::ManagerLink& link) {
    std::lock_guard<std::mutex> lock(mutex);
    current = link;
}

// The link is copied under the lock and resolved after the lock is released.
LogMgr* ConnectionLink::load() const { return manager::linkedManager(link()); }

manager::ManagerLink ConnectionLink::link() const {
    std::lock_guard<std::mutex> lock(mutex);
    return current;
}

void queueRecords(const manager::ManagerLink& link, std::vector<InternalLogObj>& records) {
    if (QueueMgr* queue = manager::queueOf(link))
        queue->pushAll(records);
    else
        stats::count(stats::counters().discarded, records.size());
    // Emptied in both branches, so the caller gets the container back empty whether the records
    // were queued or dropped.
    records.clear();
}

void queueRecords(const manager::ManagerLink& link, RecordQueue& records) {
    if (QueueMgr* queue = manager::queueOf(link))
        queue->pushAll(records);
    else
        stats::count(stats::counters().discarded, records.size());
    records.clear();
}

}  // namespace net
}  // namespace logmgr
