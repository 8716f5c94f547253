// Finding a running log service from a process that did not inherit
// ZPLOGPORT (started by a user, by cron, by another service). A service
// run by the system publishes its port number in a port file; these read it.
//
//   int port = 0;
//   std::string error;
//   if (!nsSocket::findServicePort(port, error)) { report(error); return 1; }
//   nsSocket::Socket socket("127.0.0.1", port);
#pragma once

#include <string>

#include "logmgr/export.h"

namespace nsSocket {

// The port file a client reads: $ZPLOGPORT_FILE when set and not empty,
// else where a log service run by the system writes it: /run/logmgr/port on
// Linux (the systemd unit), %ProgramData%\logmgr\port on Windows (the
// logmgrd service).
LOGMGR_API std::string portFilePath();

// Reads the port number a service wrote to `path` and checks that a service
// listens there on 127.0.0.1 (a connection opened and closed at once). False
// with `error` set when the file is missing or unreadable, holds no port
// number, or names a port nobody listens on: a file left behind by a
// service that ended gives "service not running", at once.
LOGMGR_API bool readPortFile(const std::string& path, int& port, std::string& error);

// The port of the service to log to: ZPLOGPORT when set and not empty,
// else readPortFile(portFilePath()). False with `error` set.
LOGMGR_API bool findServicePort(int& port, std::string& error);

}  // namespace nsSocket
