// logmgrd --service: the log service run by the Windows service control
// manager, which starts and stops it; there is no console to talk to, so
// the start, the stop and a failed start are told to the Event Log.
#pragma once

#include "options.h"

namespace logmgrd {

// Runs until the service manager stops the service; the exit status.
int runAsService(const DaemonOptions& options);

}  // namespace logmgrd
