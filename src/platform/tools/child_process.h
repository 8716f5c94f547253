// The command that logmgrd runs beside the service.
// Errors (platform/last_error.h): a failed call returns false or the failure
// value it names; lastError(), or the `error` text a call takes, says why.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/tools/stop_requests.h"

namespace logmgr {
namespace platform {
namespace tools {

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the command (searched on PATH) with this process's environment
    // and without logmgrd's own signal settings. Returns false with `error`
    // set when it cannot be run.
    bool start(const std::vector<std::string>& command, std::string& error);

    // Collects the child if it has ended, without waiting. `status` is its
    // exit code, or on Linux 128 plus the signal number that ended it.
    bool reap(int& status);

    // Passes a stop request on to the child while it runs.
    void forwardStop(const Request& request);

    // The exit status a shell reports for a command that could not be run:
    // 127 when the program was not found, else 126.
    int failedStartStatus() const { return programMissing ? 127 : 126; }

    // The system's handle to wait on for the child's end; -1 when none runs.
    std::intptr_t waitHandle() const { return process; }

private:
    // A process id on Linux, a process handle on Windows.
    std::intptr_t process = -1;
    bool programMissing = false;
};

}  // namespace tools
}  // namespace platform
}  // namespace logmgr
