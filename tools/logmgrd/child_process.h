// The command that logmgrd runs beside the service.
#pragma once

#include <sys/types.h>

#include <cerrno>

#include <string>
#include <vector>

namespace logmgrd {

class ChildProcess {
public:
    // Starts the command (searched on PATH) with this process's environment,
    // an empty signal mask and default signal dispositions. Returns false
    // with `error` set when it cannot be run.
    bool start(const std::vector<std::string>& command, std::string& error);

    // Collects the child if it has ended, without waiting. `status` is its
    // exit code, or 128 plus the signal number that ended it.
    bool reap(int& status);

    // Passes a signal on to the child while it runs.
    void forward(int signal);

    // The exit status a shell reports for a command that could not be run.
    int failedStartStatus() const { return startErrno == ENOENT ? 127 : 126; }

private:
    pid_t pid = -1;
    int startErrno = 0;
};

}  // namespace logmgrd
