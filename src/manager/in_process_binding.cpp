#include "manager/in_process_binding.h"

#include <atomic>
#include <thread>

#include "logmgr/log_mgr.h"

namespace logmgr {
namespace manager {

namespace {

// The pointer is published before the flag, so a call that sees the flag
// sees the pointer.
std::atomic<LogMgr*> boundLogMgr{nullptr};
std::atomic<bool> apiOpen{false};

// Calls in flight, and how many closers currently refuse new ones (closures
// nest: LogMgrFini closes around a shutdown that closes again). Sequentially
// consistent: a call either sees the gate closed, or its count is seen by
// the closer, which then waits for it.
std::atomic<int> usesInFlight{0};
std::atomic<int> gateClosers{0};

LogMgr* runningManager() {
    LogMgr* current = currentLogMgr.load();
    return (current && current->logMgrRunning()) ? current : nullptr;
}

// Binds only to a manager that runs: its components are complete, and the
// gate closes before they are freed.
LogMgr* bindToCurrentManager() {
    LogMgr* current = runningManager();
    if (!current) {
        boundLogMgr.store(nullptr);
        apiOpen.store(false);
        return nullptr;
    }
    boundLogMgr.store(current);
    apiOpen.store(true);
    current->logMgrLog.debug("openLogAPI() - Pointer initialization Successful");
    return current;
}

LogMgr* resolve(Binding binding) {
    switch (binding) {
        case Binding::kAfresh: return bindToCurrentManager();
        case Binding::kIfUnbound:
            if (!apiOpen.load()) return bindToCurrentManager();
            return boundLogMgr.load();
        case Binding::kAsItStands: return apiOpen.load() ? boundLogMgr.load() : runningManager();
    }
    return nullptr;
}

}  // namespace

ManagerUse::ManagerUse(Binding binding) : bound(nullptr), counted(false) {
    // Refused callers normally leave the count alone, so callers that keep
    // logging while the gate is closed cannot starve the closer's wait.
    if (gateClosers.load() != 0) return;
    usesInFlight.fetch_add(1);
    counted = true;
    if (gateClosers.load() == 0) bound = resolve(binding);
}

ManagerUse::~ManagerUse() {
    if (counted) usesInFlight.fetch_sub(1);
}

void closeAndUnbind() {
    gateClosers.fetch_add(1);
    // A call in flight only formats, builds a record and pushes it.
    while (usesInFlight.load() != 0) std::this_thread::yield();
    apiOpen.store(false);
    boundLogMgr.store(nullptr);
}

void reopen() { gateClosers.fetch_sub(1); }

}  // namespace manager
}  // namespace logmgr
