// A link to a log manager that the manager clears when it is destroyed, so
// a component built by the host and outliving its manager (an appender, a
// queue manager) finds no manager instead of a freed one.
#pragma once

#include <atomic>
#include <memory>

class LogMgr;
class LogMgrLog;
class QueueMgr;

namespace logmgr {
namespace manager {

using ManagerLink = std::shared_ptr<const std::atomic<LogMgr*>>;

// The link of the manager currentLogMgr designates; an empty link when there
// is none. Every caller for one manager shares the same link.
ManagerLink linkToCurrent();

// Clears the manager's link: every holder reads null from now on. Called by
// the manager's destructor, once no component of its own will log.
void retire(LogMgr* manager);

// The manager a link designates, or null.
inline LogMgr* linkedManager(const ManagerLink& link) { return link ? link->load() : nullptr; }

// The diagnostic log of the linked manager; a log that writes nothing when
// the link designates none. Components log through it without asking
// whether a manager exists.
LogMgrLog& diagnosticsOf(const ManagerLink& link);

// Whether the linked manager exists and runs.
bool isRunning(const ManagerLink& link);

// The linked manager's queue manager, or null.
QueueMgr* queueOf(const ManagerLink& link);

}  // namespace manager
}  // namespace logmgr
