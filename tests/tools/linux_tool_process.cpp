// Linux side of ToolProcess: posix_spawn with the standard streams opened
// on files, waitpid, and signals.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>

#include "support/test_support.h"
#include "tool_process.h"

extern char** environ;

namespace toolstest {

namespace {

// Builds the child's environment as a copy of this process's environ without any variable whose
// name is in changes.set or changes.unset, then appends every changes.set entry, so a set name
// replaces the inherited one instead of appearing twice. The name is the text before the first
// '='; an entry with no '=' is compared whole, because find returns npos and substr then takes
// everything.
std::vector<std::string> childEnvironment(const Environment& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        std::string variable(*entry);
        std::string name = variable.substr(0, variable.find('='));
        bool dropped = changes.set.count(name) > 0;
        for (const std::string& unset : changes.unset) dropped = dropped || unset == name;
        if (!dropped) result.push_back(variable);
    }
    for (const auto& entry : changes.set) result.push_back(entry.first + "=" + entry.second);
    return result;
}

// The pointers point into the strings' own buffers, so the vector must stay alive and unresized
// while the array is used; the trailing nullptr ends the array as posix_spawn requires.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings) pointers.push_back(&text[0]);
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

std::string toolsDirectory() { return LOGMGR_BINARY_DIR "/tools"; }
std::string logmgrdPath() { return toolsDirectory() + "/logmgrd"; }
std::string zplogPath() { return toolsDirectory() + "/zplog"; }

Environment withToolsOnPath() {
    Environment environment;
    const char* path = std::getenv("PATH");
    // The tools directory comes first, so its logmgrd and zplog are found before any others on
    // PATH; with PATH unset, /usr/bin:/bin stands in for it.
    environment.set["PATH"] = toolsDirectory() + ":" + (path ? path : "/usr/bin:/bin");
    return environment;
}

std::vector<std::string> commandThatSucceeds() { return {"true"}; }

ToolProcess::ToolProcess(const std::vector<std::string>& argv, const std::string& outputDir,
                         const Environment& environment, const std::string& stdinFile) {
    setOutputPaths(outputDir);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // An empty stdinFile gives the child /dev/null, so a child that reads standard input sees its
    // end at once.
    std::string input = stdinFile.empty() ? "/dev/null" : stdinFile;
    posix_spawn_file_actions_addopen(&files, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<std::string> args = argv;
    std::vector<std::string> env = childEnvironment(environment);
    pid_t pid = -1;
    // process is assigned only when the spawn succeeds, and kill, sendSignal and waitExit all
    // check it against kNone.
    if (posix_spawn(&pid, args[0].c_str(), &files, nullptr, pointersTo(args).data(),
                    pointersTo(env).data()) == 0)
        process = pid;
    posix_spawn_file_actions_destroy(&files);
}

// Kills and reaps any child still running, so none outlives its ToolProcess.
ToolProcess::~ToolProcess() { kill(); }

void ToolProcess::kill() {
    if (process == kNone || ended) return;
    ::kill(static_cast<pid_t>(process), SIGKILL);
    int raw = 0;
    // The blocking waitpid reaps the killed child; its status is recorded as 128 + SIGKILL, which
    // is 137 on Linux.
    if (waitpid(static_cast<pid_t>(process), &raw, 0) == process) {
        ended = true;
        exitStatus = 128 + SIGKILL;
    }
}

void ToolProcess::sendSignal(int signal) const {
    if (process != kNone && !ended) ::kill(static_cast<pid_t>(process), signal);
}

// Polls waitpid with WNOHANG through waitFor until the deadline; status is written only if the
// child ended. A signal death maps to 128 + signal number, so SIGTERM (15) gives 143, and a normal
// exit gives its exit code. The ended flag keeps a pid that has already been reaped from being
// waited on again.
bool ToolProcess::waitExit(int& status, std::chrono::milliseconds deadline) {
    if (process == kNone) return false;
    const pid_t pid = static_cast<pid_t>(process);
    bool done = testsupport::waitFor(
        [&] {
            int raw = 0;
            if (!ended && waitpid(pid, &raw, WNOHANG) == pid) {
                ended = true;
                exitStatus = WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : WEXITSTATUS(raw);
            }
            return ended;
        },
        deadline);
    if (done) status = exitStatus;
    return done;
}

}  // namespace toolstest
