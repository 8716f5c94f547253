// logmgrd running in daemon mode for a test, with what its banner says.
#pragma once

#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "tool_process.h"

namespace toolstest {

class ServiceDaemon {
public:
    // Starts logmgrd --base-dir baseDir with the settings and waits for its
    // banner; ready() tells whether it came.
    explicit ServiceDaemon(const std::string& baseDir,
                           const std::vector<std::string>& settings = {});

    bool ready() const { return port != 0; }
    int port = 0;             // the published number, e.g. 99900
    std::string logFile;      // as the banner names it
    std::string banner() const { return process->err(); }

    // Sends the signal without waiting for anything.
    void signal(int number) { process->sendSignal(number); }

    // Sends the signal and returns the exit status (-1 when it did not end).
    int stop(int signal = SIGTERM);

private:
    std::unique_ptr<ToolProcess> process;
};

// The text that follows the label in `text`, up to one of the ending
// characters; empty when the label or the ending is not there (yet).
std::string textAfter(const std::string& text, const std::string& label, const char* ending);

// The environment for a child of logmgrd that calls zplog by name.
Environment withToolsOnPath();

}  // namespace toolstest
