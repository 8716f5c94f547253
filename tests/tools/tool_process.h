// Runs a built tool as a real process: standard output and error go to
// files, standard input comes from a file (or /dev/null).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace toolstest {

// The built programs.
std::string logmgrdPath();
std::string zplogPath();

// Environment changes for a child: variables to set and variables to remove.
struct Environment {
    std::map<std::string, std::string> set;
    std::vector<std::string> unset;
};

class ToolProcess {
public:
    // Starts argv[0] (a path) with the arguments; its output goes to
    // `outputDir`/<name>.out and .err, where name is unique per process.
    ToolProcess(const std::vector<std::string>& argv, const std::string& outputDir,
                const Environment& environment = Environment(),
                const std::string& stdinFile = std::string());
    // Kills the process if it still runs.
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    bool started() const { return pid > 0; }
    std::string out() const;
    std::string err() const;
    void sendSignal(int signal) const;

    // Waits until the process ends or the deadline passes. The status is the
    // exit code, or 128 plus the number of the signal that ended it.
    bool waitExit(int& status, std::chrono::milliseconds deadline = std::chrono::seconds(120));

private:
    bool reapIfEnded();

    pid_t pid = -1;
    bool ended = false;
    int exitStatus = -1;
    std::string outPath;
    std::string errPath;
};

struct ToolResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program to its end (bounded by a generous deadline).
ToolResult runTool(const std::vector<std::string>& argv, const std::string& outputDir,
                   const Environment& environment = Environment(),
                   const std::string& stdinFile = std::string());

}  // namespace toolstest
