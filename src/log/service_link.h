// A component's link to the service that runs it: the service's diagnostic
// log and whether it runs, which is all that the components below the
// manager use of it. The manager hands the same link to every component it
// builds, at construction; it cuts the link as it is destroyed, so that a
// component that outlives it (one a host built and keeps) then logs nowhere
// and sees no service running, instead of reaching a freed manager.
#pragma once

#include <atomic>
#include <memory>

class LogMgrLog;

namespace logmgr {
namespace log {

// The service's side of the links: made and cut by the manager, read by the
// components through a ServiceLink. Any thread may read it.
class ServiceTie {
public:
    ServiceTie(LogMgrLog& diagnostics, const std::atomic<bool>& running)
        : diagnostics(&diagnostics), running(&running) {}
    ServiceTie(const ServiceTie&) = delete;
    ServiceTie& operator=(const ServiceTie&) = delete;

    // From now on every holder sees no service. The manager cuts the tie
    // once no component of its own will log.
    void cut() { diagnostics.store(nullptr); }

    // The diagnostic log, null once the tie is cut.
    LogMgrLog* diagnosticLog() const { return diagnostics.load(); }
    // False also once the tie is cut.
    bool serviceRunning() const { return diagnostics.load() && running->load(); }

private:
    std::atomic<LogMgrLog*> diagnostics;
    const std::atomic<bool>* running;
};

// Empty when the component was built while no service existed.
using ServiceLink = std::shared_ptr<const ServiceTie>;

// Whether the link designates a service (it is neither empty nor cut).
inline bool isLinked(const ServiceLink& link) { return link && link->diagnosticLog(); }

// The linked service's diagnostic log; a log that writes nothing when there
// is none. Components log through it without asking whether a service
// exists.
LogMgrLog& diagnosticsOf(const ServiceLink& link);

// Whether the linked service exists and runs.
inline bool isRunning(const ServiceLink& link) { return link && link->serviceRunning(); }

}  // namespace log
}  // namespace logmgr
