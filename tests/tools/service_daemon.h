// logmgrd running for a test, in daemon mode or to the end of a command, and
// what it writes.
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
    // banner; ready() tells whether it came. A launcher (a program and its
    // arguments) is run with logmgrd's own command line after them, to
    // start it in its place.
    explicit ServiceDaemon(const std::string& baseDir,
                           const std::vector<std::string>& settings = {},
                           const std::vector<std::string>& launcher = {});

    bool ready() const { return port != 0; }
    int port = 0;         // the published number, e.g. 99900
    std::string logFile;  // as the banner names it
    std::string banner() const { return process->err(); }

    // Ends the service at once: nothing is checked of what it does at a stop.
    void kill() { process->kill(); }

    // Linux only (signals), for linux_* tests: sends the signal without
    // waiting for anything.
    void signal(int number);
    // Linux only: sends the signal and returns the exit status (-1 when it
    // did not end).
    int stop(int signal = SIGTERM);

private:
    std::unique_ptr<ToolProcess> process;
};

// Ends the service after a test that needed it running. On Linux it is asked
// to stop and must exit with 0. A program under wine cannot ask another one
// to stop (console events need a terminal), so on Windows it is killed;
// scripts/windows-test.sh checks the Ctrl-C stop from outside.
void finishService(ServiceDaemon& service);

// Runs logmgrd --base-dir baseDir with the arguments to its end; its output
// files go to baseDir.
ToolResult runLogmgrd(const std::string& baseDir, const std::vector<std::string>& args,
                      const Environment& environment = withToolsOnPath());

// The text that follows the label in `text`, up to one of the ending
// characters; empty when the label or the ending is not there (yet).
std::string textAfter(const std::string& text, const std::string& label, const char* ending);

// The port number the banner publishes, as text.
std::string bannerPort(const std::string& banner);

// The messages of the file's log lines, in order.
std::vector<std::string> messagesOf(const std::string& logFile);

// The service's own files under a base directory, joined with the system's
// separator as logmgrd joins them.
std::string logPath(const std::string& baseDir, const std::string& name);

// The diagnostic log shows that the service was finalised, not abandoned:
// its last line is written when the manager is destroyed.
bool finalisedCleanly(const std::string& baseDir);

}  // namespace toolstest
