#include <windows.h>

#include "ending_host_system.h"

namespace endingsystem {

void disableCoreDumps() { SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX); }

bool endBySystemWay(const std::string& way) {
    // Past the C runtime's exit: the library learns of it only as it is
    // unloaded, after the system has ended its threads.
    if (way == "exit-process") ExitProcess(0);
    if (way == "last-thread") ExitThread(0);
    return false;
}

void installTerminationHandler(void (*)(int)) {}
void sendTerminationToSelf() {}
void pauseBriefly() { Sleep(1); }

}  // namespace endingsystem
