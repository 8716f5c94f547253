/*
 * Starts one child program through posix_spawnp, which searches PATH and passes this process's
 * environment, and keeps its pid in `process` so that reap() can collect its end without blocking
 * and forwardStop() can pass a signal on. The child begins with no blocked signals and with
 * default handling of the signals logmgrd changes for itself.
 */
#include "platform/tools/child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

extern char** environ;

namespace logmgr {
namespace platform {
namespace tools {

namespace {

// Undoes what logmgrd changed for itself: blocked and ignored signals.
void resetSignals(posix_spawnattr_t& attributes) {
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // These five go back to default handling in the child, because an ignored disposition such as
    // SIGPIPE's would otherwise survive the spawn.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGPIPE}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

}  // namespace

ChildProcess::~ChildProcess() = default;

bool ChildProcess::start(const std::vector<std::string>& command, std::string& error) {
    std::vector<char*> argv;
    // The pointers borrow command's strings for the length of the call; argv[0] and the error text
    // both use the first word, so the command needs at least one.
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    resetSignals(attributes);
    pid_t pid = -1;
    int startErrno = posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (startErrno == 0) {
        process = pid;
        return true;
    }
    programMissing = startErrno == ENOENT;
    error = "cannot run '" + command[0] + "': " + std::strerror(startErrno);
    return false;
}

bool ChildProcess::reap(int& status) {
    if (process < 0) return false;
    pid_t pid = static_cast<pid_t>(process);
    int raw = 0;
    pid_t done;
    do {
        done = waitpid(pid, &raw, WNOHANG);
    } while (done < 0 && errno == EINTR);
    // A child that still runs (0) or a failed wait leaves `process` set, so a later call can still
    // collect it.
    if (done != pid) return false;
    process = -1;
    // A death by signal reads as 128 plus the signal, so SIGTERM (15) gives 143; a normal exit
    // gives its exit code.
    status = WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : WEXITSTATUS(raw);
    return true;
}

void ChildProcess::forwardStop(const Request& request) {
    if (process > 0) ::kill(static_cast<pid_t>(process), request.code);
}

}  // namespace tools
}  // namespace platform
}  // namespace logmgr
