// The manager that the server's client connections report to: its
// diagnostic log receives their lines, its queue manager their records. The
// server links it when its listening socket opens; the link reads empty once
// that manager is destroyed (a host may still hold a ClientSocket after
// LogMgrFini).
#pragma once

#include <mutex>
#include <vector>

#include "manager/manager_link.h"

class LogMgr;
class LogMgrLog;
class InternalLogObj;
class RecordQueue;

namespace logmgr {
namespace net {

class ConnectionLink {
  public:
    // Makes the connections report to the manager of `link`.
    void store(const manager::ManagerLink& link);
    // The linked manager, or null when there is none (any more).
    LogMgr* load() const;
    manager::ManagerLink link() const;

  private:
    mutable std::mutex mutex;
    manager::ManagerLink current;
};

// Never freed: connections destroyed during the process's exit may log.
extern ConnectionLink& connectionLogMgr;

// Hands records to the linked manager's queue, in order and under one
// hand-over of its lock, and empties `records`; dropped (and counted) when
// there is no queue to take them.
void queueRecords(const manager::ManagerLink& link, std::vector<InternalLogObj>& records);
void queueRecords(const manager::ManagerLink& link, RecordQueue& records);

}  // namespace net
}  // namespace logmgr
