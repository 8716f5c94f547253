// logmgrd as a service of the system's service manager: installed, removed,
// and run under it. On Windows that is the service control manager. On
// Linux systemd runs logmgrd as a plain process (the unit in
// share/logmgr/systemd), so there these calls say so and do nothing.
// Errors (platform/last_error.h): a failed call returns false or the failure
// value it names; lastError(), or the `error` text a call takes, says why.
#pragma once

#include <string>
#include <vector>

namespace logmgr {
namespace platform {
namespace tools {

// Whether the system's event log wants its sources registered (Windows:
// for the Event Viewer to find their texts) or takes entries under any name
// as they come (the journal).
bool eventSourcesAreRegistered();

struct ServiceDefinition {
    std::string name;
    std::string displayName;
    std::string description;
    // The words after the program's path on the service's command line.
    std::vector<std::string> arguments;
    // The longest the service may take to stop before a shutdown goes on.
    unsigned int stopAllowanceMs = 0;
};

// Registers the service to start automatically with the system, running
// this program with the arguments under the system account. False with
// `error` set, also when a service of that name exists; missing
// administrator rights are said as such.
bool installService(const ServiceDefinition& service, std::string& error);

// Stops the service if it runs, waiting (bounded) while it reports its
// progress, then removes it. False with `error` set, also when no such
// service is installed.
bool uninstallService(const std::string& name, std::string& error);

// What a service does; the service manager decides when.
class ServiceWork {
public:
    virtual ~ServiceWork() = default;
    // Starts the work; false with `error` set when it cannot.
    virtual bool start(std::string& error) = 0;
    // Ends the work, finishing everything begun; may take a while.
    virtual void stop() = 0;
};

// Runs as the service `name` under the service manager and returns once it
// has stopped. The manager is told: start pending while work.start() runs,
// then running; a stop, shutdown or pre-shutdown request runs work.stop()
// while stop pending is reported with a wait hint renewed every
// `waitHintMs / 2`; then stopped (with an error code when start() failed).
// False with `error` set when this process was not started by the service
// manager, or when start() failed (its error).
bool runAsService(const std::string& name, ServiceWork& work, unsigned int waitHintMs,
                  std::string& error);

}  // namespace tools
}  // namespace platform
}  // namespace logmgr
