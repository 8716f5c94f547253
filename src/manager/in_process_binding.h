// The in-process calls' binding to the running manager, and the gate that
// keeps a stopping manager from being reached by a call still in flight.
#pragma once

class LogMgr;

namespace logmgr {
namespace manager {

struct UseSlot;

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
    UseSlot* slot;  // the count this use entered; null when refused
};

// Refuses new uses, waits until none is in flight, and drops the binding.
// Called before a manager's components are freed and before the manager
// itself is. Closures nest; each is ended by one reopen().
void closeAndUnbind();

// Ends one closure; with none left, uses are admitted again and bind to
// whatever manager runs next.
void reopen();

// Keeps the gate closed for its lifetime.
class GateClosure {
public:
    GateClosure() { closeAndUnbind(); }
    ~GateClosure() { reopen(); }
    GateClosure(const GateClosure&) = delete;
    GateClosure& operator=(const GateClosure&) = delete;
};

}  // namespace manager
}  // namespace logmgr
