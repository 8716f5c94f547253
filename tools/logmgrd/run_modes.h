// What logmgrd does while the service runs: wait for a stop request, or run
// a command beside it.
#pragma once

#include <string>
#include <vector>

namespace logmgrd {

// Writes the service's counters to standard error as one line.
void printStatistics();

// Returns once a stop request arrives (SIGINT, SIGTERM or SIGHUP; on
// Windows a console event); SIGUSR1 prints the counters meanwhile.
void runUntilStopRequest();

// Runs the command and returns its exit status (127 or 126 when it cannot be
// run). Stop signals sent to logmgrd with kill() are passed on to it; a
// terminal's Ctrl-C and Windows console events reach it directly, and
// logmgrd waits for it to end, unless the system is about to end logmgrd.
int runCommand(const std::vector<std::string>& command);

}  // namespace logmgrd
