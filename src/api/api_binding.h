// The in-process calls' binding to the running manager, and the gate that
// keeps a stopping manager from being reached by a call still in flight.
#pragma once

class LogMgr;

namespace logmgr {
namespace api {

enum class Binding {
    kIfUnbound,  // logging calls: bind on first use
    kAfresh,     // openLogAPI: bind to currentLogMgr every time
    kAsItStands  // getCurrentThresholdLevel: never bind; unbound, the running
                 // manager is used without binding to it
};

// Held by an in-process call for as long as it uses the bound manager.
// Refused while a manager is being stopped or destroyed.
class ManagerUse {
public:
    explicit ManagerUse(Binding binding);
    ~ManagerUse();
    ManagerUse(const ManagerUse&) = delete;
    ManagerUse& operator=(const ManagerUse&) = delete;

    // The manager this call may use until the use ends; null when the use
    // was refused or nothing is bound.
    LogMgr* manager() const { return bound; }

private:
    LogMgr* bound;
};

// Refuses new uses, waits until none is in flight, and drops the binding.
// Called before a manager is stopped and destroyed.
void closeAndUnbind();

// Admits uses again; they bind to whatever manager runs next.
void reopen();

}  // namespace api
}  // namespace logmgr
