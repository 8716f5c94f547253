// Signal handling of logmgrd: the stop signals and SIGCHLD are blocked in
// every thread and taken synchronously by the main thread, so no handler
// ever runs beside the service's worker threads.
#pragma once

namespace logmgrd {

struct SignalEvent {
    int signal;
    // True when another process sent it with kill(); false for signals the
    // kernel raised, such as Ctrl-C on a terminal, which already reach the
    // whole foreground process group.
    bool sentByProcess;
};

// Blocks SIGINT, SIGTERM, SIGHUP, SIGCHLD and SIGUSR1 in the calling thread. Call it
// before any thread is started: threads inherit the mask.
void blockServiceSignals();

// Ignores SIGPIPE, so that a closed peer shows up as a write error.
void ignoreBrokenPipe();

// Waits for one of the blocked signals.
SignalEvent waitForSignal();

bool isStopSignal(int signal);
bool isChildSignal(int signal);
// SIGUSR1 asks for the service's counters on standard error.
bool isStatisticsSignal(int signal);

}  // namespace logmgrd
