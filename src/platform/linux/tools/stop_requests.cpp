#include "platform/tools/stop_requests.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <initializer_list>

namespace logmgr {
namespace platform {
namespace tools {

const char kHowToStop[] = "Ctrl-C or SIGTERM";

namespace {

sigset_t serviceSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGUSR1}) sigaddset(&set, signal);
    return set;
}

RequestKind kindOf(int signal) {
    if (signal == SIGCHLD) return RequestKind::ChildEnded;
    if (signal == SIGUSR1) return RequestKind::Statistics;
    return RequestKind::Stop;
}

}  // namespace

// No handler ever runs beside the service's worker threads: the signals
// stay blocked everywhere and only the main thread takes them.
void prepareForRequests() {
    sigset_t set = serviceSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// SIGCHLD is among the signals waited for, so the child needs no handle.
Request waitForRequest(const ChildProcess*) {
    sigset_t set = serviceSignals();
    siginfo_t info;
    int signal;
    do {
        signal = sigwaitinfo(&set, &info);
    } while (signal < 0 && errno == EINTR);
    Request request;
    request.kind = kindOf(signal);
    request.code = signal;
    // Signals the kernel raised (a terminal's Ctrl-C) reached the whole
    // foreground process group; kill() and sigqueue() reached logmgrd alone.
    request.reachedChild = !(info.si_code == SI_USER || info.si_code == SI_QUEUE);
    return request;
}

void shutdownFinished() {}

}  // namespace tools
}  // namespace platform
}  // namespace logmgr
