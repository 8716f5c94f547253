// A host that starts the service, logs numbered records and a last FATAL
// one, then ends in the way its first argument names, without LogMgrFini.
//
//   ending_host WAY LOGDIR CRASHHANDLER [COUNT]
//
// Records: "record 1" .. "record COUNT" (INFO), then "last words" (FATAL).
// Ways: return, exit, abort, segv-main, segv-thread, stack-overflow,
// crash-while-logging, crash-holding-queue-lock, sigterm-host-handler, and
// those of ending_host_system.h.
// With the way "crash-while-logging" two more threads log "t1 N" and
// "t2 N" without end. Core dumps are off: the test ends it on purpose.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "ending_host_system.h"
#include "logmgr/api.h"
#include "logmgr/log_mgr.h"
#include "logmgr/queue_mgr.h"

// Out of line and exported, so that the stack the log shows names them.
// An address no process maps (not null: the undefined-behaviour sanitizer
// would stop at a null store before it faults).
__attribute__((noinline)) void crashInThisFunction() {
    volatile std::uintptr_t nowhere = 16;
    *reinterpret_cast<volatile int*>(nowhere) = 42;
}

#pragma GCC diagnostic ignored "-Winfinite-recursion"
__attribute__((noinline)) int recurseForever(int depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return recurseForever(depth + 1) + frame[0];
}

namespace {

volatile std::sig_atomic_t hostSawTerm = 0;
void hostTermHandler(int) { hostSawTerm = 1; }

void logWithoutEnd(const char* name) {
    for (unsigned long n = 1;; ++n)
        logMessage(ZPLOG_LEVEL_INFO, ZPLOG_TARGET_FILE, "%s %lu", name, n);
}

// Returns the exit status for "return"; the other ways never return.
int end(const std::string& way) {
    if (way == "return") return 0;
    if (way == "exit") std::exit(0);
    if (way == "abort") std::abort();
    if (way == "segv-main" || way == "crash-while-logging") crashInThisFunction();
    if (way == "segv-thread") {
        std::thread crashing(crashInThisFunction);
        crashing.join();
    }
    if (way == "stack-overflow") return recurseForever(0);
    if (way == "crash-holding-queue-lock") {
        // As a producer that crashes inside the queue's lock would: the queue
        // thread can write nothing more.
        pthread_mutex_lock(&currentLogMgr.load()->queueMgr->queueMutex);
        crashInThisFunction();
    }
    if (endingsystem::endBySystemWay(way)) return 0;
    if (way == "sigterm-host-handler") {
        // The host's own handler must still be the one that runs.
        endingsystem::sendTerminationToSelf();
        while (!hostSawTerm) endingsystem::pauseBriefly();
        return 3;
    }
    std::fprintf(stderr, "unknown way %s\n", way.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: ending_host WAY LOGDIR CRASHHANDLER [COUNT]\n");
        return 2;
    }
    endingsystem::disableCoreDumps();
    const std::string way = argv[1];
    const int count = argc > 4 ? std::atoi(argv[4]) : 10000;
    if (way == "sigterm-host-handler") endingsystem::installTerminationHandler(hostTermHandler);
    std::map<std::string, std::string> config = {
        {"logDir", argv[2]}, {"crashHandler", argv[3]}, {"syslogThreshold", "FATAL"}};
    if (!LogMgrInit(config, argv[2])) return 4;
    if (way == "crash-while-logging") {
        std::thread(logWithoutEnd, "t1").detach();
        std::thread(logWithoutEnd, "t2").detach();
    }
    for (int n = 1; n <= count; ++n)
        logMessage(ZPLOG_LEVEL_INFO, ZPLOG_TARGET_FILE, "record %d", n);
    logMessage(ZPLOG_LEVEL_FATAL, ZPLOG_TARGET_FILE, "last words");
    return end(way);
}
