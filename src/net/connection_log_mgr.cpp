#include "net/connection_log_mgr.h"

#include "log/statistics.h"
#include "logmgr/log_mgr.h"
#include "logmgr/queue_mgr.h"

namespace logmgr {
namespace net {

std::atomic<LogMgr*> connectionLogMgr{nullptr};

void forgetConnectionLogMgr(LogMgr* manager) {
    // Only our own entry: a later manager may have taken the place already.
    connectionLogMgr.compare_exchange_strong(manager, nullptr);
}

LogMgrLog* connectionDiagnostics() {
    LogMgr* manager = connectionLogMgr.load();
    return manager ? &manager->logMgrLog : nullptr;
}

void queueConnectionRecord(const InternalLogObj& record) {
    LogMgr* manager = connectionLogMgr.load();
    if (manager && manager->queueMgr)
        manager->queueMgr->push(record);
    else
        stats::count(stats::counters().discarded);
}

void queueConnectionRecords(std::vector<InternalLogObj>& records) {
    LogMgr* manager = connectionLogMgr.load();
    if (manager && manager->queueMgr)
        manager->queueMgr->pushAll(records);
    else
        stats::count(stats::counters().discarded, records.size());
    records.clear();
}

}  // namespace net
}  // namespace logmgr
