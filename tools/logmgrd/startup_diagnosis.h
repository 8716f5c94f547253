// Why the service did not start, in words a user can act on.
#pragma once

#include <string>

#include "config_map.h"

namespace logmgrd {

// Looks at the log directory, the log file and the candidate ports, and
// names the first obstacle found.
std::string explainStartFailure(const ConfigMap& config, const std::string& baseDir);

// After a successful start: why the live log file cannot be written (the
// service runs on, but every record for the file would be lost), or an
// empty text when it can.
std::string logFileProblem(const ConfigMap& config, const std::string& baseDir);

}  // namespace logmgrd
