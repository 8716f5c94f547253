// Why the service did not start, in words a user can act on.
#pragma once

#include <string>

#include "config_map.h"

namespace logmgrd {

// Before the service is started: what the library would also report on
// standard output (a listen address that is not an IPv4 address, a log
// directory it cannot create), named here so that the user reads it once.
// Creates a missing log directory, its last level only, as the library
// would. Empty text when nothing is in the way.
std::string problemBeforeStart(const ConfigMap& config, const std::string& baseDir);

// Looks at the listen address, the log directory, the log file and the
// candidate ports, and names the first obstacle found.
std::string explainStartFailure(const ConfigMap& config, const std::string& baseDir);

// After a successful start: why the live log file cannot be written (the
// service runs on, but every record for the file would be lost), or an
// empty text when it can.
std::string logFileProblem(const ConfigMap& config, const std::string& baseDir);

}  // namespace logmgrd
