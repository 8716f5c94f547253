// Starting the log service in this process: shared by logmgrd on the
// console and logmgrd as a system service.
#pragma once

#include <string>

#include "config_map.h"

namespace logmgrd {

// Starts the service and makes sure its log file can be written; a service
// that would lose every record for the file is stopped again. Returns why
// it did not start, or an empty text when it runs.
std::string startLogService(const ConfigMap& config, const std::string& baseDir);

// The port number the running service published in ZPLOGPORT; 0 when none.
int publishedPort();

// Who can reach the port, in words.
std::string listenScope(const std::string& address);

}  // namespace logmgrd
