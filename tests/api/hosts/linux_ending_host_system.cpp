/*
 * Linux side of the ending host: it sets the core size limit to zero, ends the process by
 * signalling itself or the library's queue thread, or by ending the main thread, and installs the
 * host's SIGTERM handler.
 */
#include <dirent.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "ending_host_system.h"

namespace endingsystem {

void disableCoreDumps() {
    rlimit none{0, 0};
    // Soft and hard limits are both 0.
    setrlimit(RLIMIT_CORE, &none);
}

namespace {

// The library's thread of that name, as the system lists it; 0 if none.
long threadNamed(const std::string& name) {
    DIR* tasks = opendir("/proc/self/task");
    long found = 0;
    while (dirent* entry = tasks ? readdir(tasks) : nullptr) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string line;
        // Each task's comm file holds its name; the last match wins, and an unreadable task
        // directory gives 0.
        if (std::getline(comm, line) && line == name) found = std::atol(entry->d_name);
    }
    if (tasks) closedir(tasks);
    return found;
}

}  // namespace

bool endBySystemWay(const std::string& way) {
    if (way == "crash-in-queue-thread") {
        syscall(SYS_tgkill, getpid(), threadNamed("logmgr-queue"), SIGSEGV);
        // Waits for the signal to end the process instead of returning.
        for (;;) pause();
    }
    if (way == "sigterm-default") {
        kill(getpid(), SIGTERM);
        for (;;) pause();
    }
    // Ends only the calling thread, so the process goes on while other threads remain.
    if (way == "last-thread") pthread_exit(nullptr);
    return false;
}

void installTerminationHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
}

void sendTerminationToSelf() { kill(getpid(), SIGTERM); }

void pauseBriefly() { usleep(1000); }

}  // namespace endingsystem
