#include "run_modes.h"

#include <cstdio>

#include "child_process.h"
#include "logmgr/statistics.h"
#include "signals.h"

namespace logmgrd {

void printStatistics() {
    std::fprintf(stderr, "logmgrd: statistics: %s\n", LogMgrFormatStats(LogMgrGetStats()).c_str());
    std::fflush(stderr);
}

void runUntilStopSignal() {
    for (;;) {
        SignalEvent event = waitForSignal();
        if (isStopSignal(event.signal)) return;
        if (isStatisticsSignal(event.signal)) printStatistics();
    }
}

int runCommand(const std::vector<std::string>& command) {
    ChildProcess child;
    std::string error;
    if (!child.start(command, error)) {
        std::fprintf(stderr, "logmgrd: %s\n", error.c_str());
        return child.failedStartStatus();
    }
    int status = 0;
    for (;;) {
        SignalEvent event = waitForSignal();
        if (isChildSignal(event.signal) && child.reap(status)) return status;
        if (isStatisticsSignal(event.signal)) printStatistics();
        // A terminal's Ctrl-C already reached the child with our process group.
        if (isStopSignal(event.signal) && event.sentByProcess) child.forward(event.signal);
    }
}

}  // namespace logmgrd
