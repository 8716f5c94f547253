// The manager that the server's client connections report to: its
// diagnostic log receives their lines, its queue manager their records. The
// server sets it when its listening socket opens.
#pragma once

#include <atomic>
#include <vector>

class LogMgr;
class LogMgrLog;
class InternalLogObj;

namespace logmgr {
namespace net {

extern std::atomic<LogMgr*> connectionLogMgr;

// Called by a manager that is going away: connections must not reach it
// any more (a host may still hold a ClientSocket after LogMgrFini).
void forgetConnectionLogMgr(LogMgr* manager);

// The connection manager's diagnostic log, or null when there is none.
LogMgrLog* connectionDiagnostics();

// Hands a record to the connection manager's queue; dropped when there is no
// queue to take it.
void queueConnectionRecord(const InternalLogObj& record);

// The same for several records, in order, handed over at once; emptied.
void queueConnectionRecords(std::vector<InternalLogObj>& records);

}  // namespace net
}  // namespace logmgr
