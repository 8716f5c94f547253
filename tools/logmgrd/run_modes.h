// What logmgrd does while the service runs: wait for a stop signal, or run
// a command beside it.
#pragma once

#include <string>
#include <vector>

namespace logmgrd {

// Writes the service's counters to standard error as one line.
void printStatistics();

// Returns once SIGINT, SIGTERM or SIGHUP arrives; SIGUSR1 prints the
// counters meanwhile.
void runUntilStopSignal();

// Runs the command and returns its exit status (127 or 126 when it cannot be
// run). Stop signals sent to logmgrd with kill() are passed on to it.
int runCommand(const std::vector<std::string>& command);

}  // namespace logmgrd
