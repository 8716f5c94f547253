// The exported constructors of the components that a host may build
// itself, beside a manager of its own: each attaches its component to the
// manager currentLogMgr designates (its diagnostic log, running flag and
// queue manager), as that manager attaches the components it builds. They
// are defined here, with the manager, since only the manager knows which
// one runs; the components below it are handed what they use.
#include "logmgr/client_socket.h"
#include "logmgr/file_log_appender.h"
#include "logmgr/log_mgr.h"
#include "logmgr/queue_mgr.h"
#include "logmgr/server_socket.h"
#include "manager/manager_link.h"

using logmgr::manager::linksOfCurrent;

QueueMgr::QueueMgr(nsCLog::eSeverity syslogThreshold, nsCLog::eSeverity logfileThreshold,
                   std::string logDir, std::string logFile, int maxBackupIndex, std::string source)
    : QueueMgr(linksOfCurrent().service, syslogThreshold, logfileThreshold, std::move(logDir),
               std::move(logFile), maxBackupIndex, std::move(source)) {}

FileLogAppender::FileLogAppender(std::string source, std::string dir, std::string fileName,
                                 int maxBackupIndex, std::string pattern, ClockFn clockFn)
    : FileLogAppender(linksOfCurrent().service, std::move(source), std::move(dir),
                      std::move(fileName), maxBackupIndex, std::move(pattern), clockFn) {}

ServerSocket::ServerSocket(int port) : ServerSocket(port, 0u) {}

ServerSocket::ServerSocket(int port, unsigned int listenAddress)
    : ServerSocket(port, listenAddress, currentLogMgr.load(), linksOfCurrent().service,
                   linksOfCurrent().queue) {}

ClientSocket::ClientSocket() : ClientSocket(nsSocket::NO_SOCKET, nsSocket::SOCKET_CLOSED, 0) {}

ClientSocket::ClientSocket(unsigned int socket, nsSocket::SocketState state, int lastError)
    : ClientSocket(socket, state, lastError, nullptr, nullptr) {
    const logmgr::manager::ComponentLinks links = linksOfCurrent();
    service = links.service;
    queueLink = links.queue;
}
