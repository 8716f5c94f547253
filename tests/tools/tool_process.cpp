#include "tool_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>

#include "support/test_support.h"

extern char** environ;

namespace toolstest {

namespace {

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

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings) pointers.push_back(&text[0]);
    pointers.push_back(nullptr);
    return pointers;
}

std::string uniqueName() {
    static std::atomic<int> counter{0};
    return "process" + std::to_string(++counter);
}

}  // namespace

std::string logmgrdPath() { return LOGMGR_BINARY_DIR "/tools/logmgrd"; }
std::string zplogPath() { return LOGMGR_BINARY_DIR "/tools/zplog"; }

ToolProcess::ToolProcess(const std::vector<std::string>& argv, const std::string& outputDir,
                         const Environment& environment, const std::string& stdinFile) {
    std::string name = outputDir + "/" + uniqueName();
    outPath = name + ".out";
    errPath = name + ".err";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    std::string input = stdinFile.empty() ? "/dev/null" : stdinFile;
    posix_spawn_file_actions_addopen(&files, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = argv;
    std::vector<std::string> env = childEnvironment(environment);
    if (posix_spawn(&pid, args[0].c_str(), &files, nullptr, pointersTo(args).data(),
                    pointersTo(env).data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&files);
}

ToolProcess::~ToolProcess() {
    if (pid <= 0 || ended) return;
    ::kill(pid, SIGKILL);
    int raw;
    waitpid(pid, &raw, 0);
}

std::string ToolProcess::out() const { return testsupport::readFile(outPath); }
std::string ToolProcess::err() const { return testsupport::readFile(errPath); }

void ToolProcess::sendSignal(int signal) const {
    if (pid > 0 && !ended) ::kill(pid, signal);
}

bool ToolProcess::reapIfEnded() {
    int raw = 0;
    if (!ended && waitpid(pid, &raw, WNOHANG) == pid) {
        ended = true;
        exitStatus = WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : WEXITSTATUS(raw);
    }
    return ended;
}

bool ToolProcess::waitExit(int& status, std::chrono::milliseconds deadline) {
    if (pid <= 0) return false;
    bool done = testsupport::waitFor([this] { return reapIfEnded(); }, deadline);
    if (done) status = exitStatus;
    return done;
}

ToolResult runTool(const std::vector<std::string>& argv, const std::string& outputDir,
                   const Environment& environment, const std::string& stdinFile) {
    ToolResult result;
    ToolProcess process(argv, outputDir, environment, stdinFile);
    if (process.waitExit(result.status)) {
        result.out = process.out();
        result.err = process.err();
    }
    return result;
}

}  // namespace toolstest
