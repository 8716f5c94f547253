// Where zplog finds the service's port: -p, else ZPLOGPORT, else the port
// file a service run by the system writes (--port-file PATH, else
// $ZPLOGPORT_FILE, else the system's: /run/logmgr/port, or on Windows
// %ProgramData%\logmgr\port).
#pragma once

#include <string>

#include "options.h"

namespace zplog {

// Returns 0 with `port` set; else zplog's exit status with `error` set:
// 2 (bad usage) for a -p or ZPLOGPORT that is not a port number and when no
// port is known at all (no port file either), 1 when the port file holds
// no number or names a port where no service listens ("service not
// running").
int lookUpPort(const ClientOptions& options, const char* environmentValue, int& port,
               std::string& error);

}  // namespace zplog
