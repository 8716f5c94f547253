/*
 * Gathers the service signals into one mask, which blockServiceSignals blocks and waitForSignal
 * accepts synchronously with sigwaitinfo. The is* predicates then classify the signal number it
 * returns.
 */
#include "signals.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <initializer_list>

namespace logmgrd {

namespace {

sigset_t serviceSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGUSR1}) sigaddset(&set, signal);
    return set;
}

}  // namespace

void blockServiceSignals() {
    sigset_t set = serviceSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void ignoreBrokenPipe() { ::signal(SIGPIPE, SIG_IGN); }

SignalEvent waitForSignal() {
    sigset_t set = serviceSignals();
    siginfo_t info;
    int signal;
    do {
        signal = sigwaitinfo(&set, &info);
    } while (signal < 0 && errno == EINTR);
    // SI_USER marks kill() and SI_QUEUE marks sigqueue(). Kernel-raised signals, such as a
    // terminal's Ctrl-C, carry other codes and give false.
    bool sent = info.si_code == SI_USER || info.si_code == SI_QUEUE;
    return SignalEvent{signal, sent};
}

bool isStopSignal(int signal) { return signal == SIGINT || signal == SIGTERM || signal == SIGHUP; }

bool isChildSignal(int signal) { return signal == SIGCHLD; }

bool isStatisticsSignal(int signal) { return signal == SIGUSR1; }

}  // namespace logmgrd
