#include "manager/manager_link.h"

#include <map>
#include <memory>
#include <mutex>

#include "logmgr/log_mgr.h"

namespace logmgr {
namespace manager {

namespace {

struct Ties {
    std::shared_ptr<log::ServiceTie> service;
    std::shared_ptr<queue::QueueTie> queue;
};
using TieTable = std::map<LogMgr*, Ties>;

// One entry per manager that has handed out links and still exists;
// usually just the running one. Kept here rather than in the manager, whose
// layout is part of the exported API. Never freed, so a manager destroyed
// during the process's exit still finds it.
std::mutex tiesMutex;
TieTable& ties() {
    static TieTable* table = new TieTable();
    return *table;
}

// With tiesMutex held.
Ties& tiesOf(LogMgr& manager) {
    Ties& entry = ties()[&manager];
    if (!entry.service) {
        entry.service = std::make_shared<log::ServiceTie>(manager.logMgrLog, manager.running);
        entry.queue = std::make_shared<queue::QueueTie>(manager.queueMgr);
    }
    return entry;
}

}  // namespace

ComponentLinks linksOf(LogMgr& manager) {
    std::lock_guard<std::mutex> lock(tiesMutex);
    Ties& entry = tiesOf(manager);
    return ComponentLinks{entry.service, entry.queue};
}

// currentLogMgr is read under tiesMutex: a manager being destroyed has
// cleared it before its retire() takes the mutex, so no entry is made for a
// freed manager.
ComponentLinks linksOfCurrent() {
    std::lock_guard<std::mutex> lock(tiesMutex);
    LogMgr* current = currentLogMgr.load();
    if (!current) return ComponentLinks();
    Ties& entry = tiesOf(*current);
    return ComponentLinks{entry.service, entry.queue};
}

void retire(LogMgr* manager) {
    std::lock_guard<std::mutex> lock(tiesMutex);
    auto entry = ties().find(manager);
    if (entry == ties().end()) return;
    entry->second.service->cut();
    entry->second.queue->cut();
    ties().erase(entry);
}

}  // namespace manager
}  // namespace logmgr
