// Runs a built tool as a real process: standard output and error go to
// files, standard input comes from a file (or the system's empty device).
// Starting and ending processes differs by system: linux_tool_process.cpp
// and win32_tool_process.cpp each give this interface.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace toolstest {

// The directory the built programs are in, and the programs themselves.
std::string toolsDirectory();
std::string logmgrdPath();
std::string zplogPath();

// Environment changes for a child: variables to set and variables to remove.
struct Environment {
    std::map<std::string, std::string> set;
    std::vector<std::string> unset;
};

// The environment for a child of logmgrd that calls zplog by name: the
// tools' directory first on PATH.
Environment withToolsOnPath();

// A command for logmgrd to run that does nothing and exits with 0.
std::vector<std::string> commandThatSucceeds();

class ToolProcess {
public:
    // Starts argv[0] (a path) with the arguments; its output goes to
    // `outputDir`/<name>.out and .err, where name is unique per process.
    ToolProcess(const std::vector<std::string>& argv, const std::string& outputDir,
                const Environment& environment = Environment(),
                const std::string& stdinFile = std::string());
    // Ends the process if it still runs.
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    bool started() const { return process != kNone; }
    std::string out() const;
    std::string err() const;

    // Ends the process at once, without a chance to clean up, and waits
    // until it is gone (so that its files are closed).
    void kill();

    // Linux only: signals have no counterpart a program under wine can send
    // to another, so only linux_* tests call this.
    void sendSignal(int signal) const;

    // Waits until the process ends or the deadline passes. The status is the
    // exit code, or on Linux 128 plus the number of the signal that ended it.
    bool waitExit(int& status, std::chrono::milliseconds deadline = std::chrono::seconds(120));

private:
    static constexpr std::intptr_t kNone = -1;

    void setOutputPaths(const std::string& outputDir);

    // A process id on Linux, a process handle on Windows.
    std::intptr_t process = kNone;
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
