#include "manager/manager_link.h"

#include <map>
#include <mutex>

#include "logmgr/log_mgr.h"

namespace logmgr {
namespace manager {

namespace {

using LinkTable = std::map<LogMgr*, std::shared_ptr<std::atomic<LogMgr*>>>;

// One entry per manager that has handed out a link and still exists;
// usually just the running one. Never freed, so a manager destroyed during
// the process's exit still finds it.
std::mutex linksMutex;
LinkTable& links() {
    static LinkTable* table = new LinkTable();
    return *table;
}

}  // namespace

LogMgrLog& diagnosticsOf(const ManagerLink& link) {
    if (LogMgr* manager = linkedManager(link)) return manager->logMgrLog;
    // Never freed: components destroyed during the process's exit may log.
    static LogMgrLog* silent = new LogMgrLog(false, std::string());
    return *silent;
}

bool isRunning(const ManagerLink& link) {
    LogMgr* manager = linkedManager(link);
    return manager && manager->logMgrRunning();
}

QueueMgr* queueOf(const ManagerLink& link) {
    LogMgr* manager = linkedManager(link);
    return manager ? manager->queueMgr : nullptr;
}

ManagerLink linkToCurrent() {
    std::lock_guard<std::mutex> lock(linksMutex);
    LogMgr* current = currentLogMgr.load();
    if (!current) return ManagerLink();
    std::shared_ptr<std::atomic<LogMgr*>>& link = links()[current];
    if (!link) link = std::make_shared<std::atomic<LogMgr*>>(current);
    return link;
}

void retire(LogMgr* manager) {
    std::lock_guard<std::mutex> lock(linksMutex);
    auto entry = links().find(manager);
    if (entry == links().end()) return;
    entry->second->store(nullptr);
    links().erase(entry);
}

}  // namespace manager
}  // namespace logmgr
