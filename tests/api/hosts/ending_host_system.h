// What the ending host does differently on each system.
#pragma once

#include <string>

namespace endingsystem {

// No core dump or crash dialog: the test ends this process on purpose.
void disableCoreDumps();

// Ends the process in a way only this system has ("sigterm-default" and
// "last-thread" and "crash-in-queue-thread" on Linux; "exit-process" and
// "last-thread" on Windows).
// False for a way it does not know; otherwise it does not return.
bool endBySystemWay(const std::string& way);

// For "sigterm-host-handler", where the system has termination signals.
void installTerminationHandler(void (*handler)(int));
void sendTerminationToSelf();
void pauseBriefly();

}  // namespace endingsystem
