#include "logmgr/log_mgr.h"

#include <cstdint>
#include <string>

#include "log/statistics.h"
#include "logmgr/queue_mgr.h"
#include "logmgr/server_socket.h"
#include "logmgr/socket_primitives.h"
#include "logmgr/vocabulary.h"
#include "manager/crash_guard.h"
#include "manager/in_process_binding.h"
#include "manager/manager_link.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/socket_api.h"

std::atomic<LogMgr*> currentLogMgr{nullptr};

namespace {
// Pause between checks that the queue thread has entered its loop.
const int kQueueStartPollMillis = 100;
// Pause before serving again after the server gave up on a pass (a failed
// accept, e.g. out of descriptors), so a lasting failure does not spin.
const int kServerRetryPauseMillis = 100;

// Empty text means every interface (address 0).
bool readListenAddress(const std::string& text, std::uint32_t& address) {
    address = 0;
    return text.empty() || logmgr::platform::parseIPv4Address(text, address);
}

// An address that no listener can bind (one that is not this machine's)
// fails every candidate port alike: said once, and no port is tried.
bool canListenOn(const std::string& text, std::uint32_t address, LogMgrLog& log) {
    if (address == 0) return true;
    if (logmgr::platform::canBindAddress(address)) return true;
    const int error = logmgr::platform::lastError();
    log.error(
        "LogMgr(): cannot listen on %s: %s%s; not started", text.c_str(),
        logmgr::platform::socketErrorText(error).c_str(),
        logmgr::platform::isAddressNotLocal(error) ? " (not an address of this machine)" : "");
    return false;
}
}  // namespace

LogMgr::LogMgr(DiagnosticsOnly, bool enableLogMgrDebug, std::string logDir)
    : logMgrLog(enableLogMgrDebug, std::move(logDir)),
      running(false),
      socketThread(),
      queueThread(),
      serverSocket(nullptr),
      queueMgr(nullptr),
      port(0),
      threadsStarted(false) {
    currentLogMgr.store(this);
}

LogMgr::LogMgr(std::string syslogThreshold, std::string logfileThreshold, std::string logDir,
               std::string logFile, int maxBackupIndex, std::string source, bool enableLogMgrDebug)
    : LogMgr(std::move(syslogThreshold), std::move(logfileThreshold), std::move(logDir),
             std::move(logFile), maxBackupIndex, std::move(source), enableLogMgrDebug,
             std::string()) {}

LogMgr::LogMgr(std::string syslogThreshold, std::string logfileThreshold, std::string logDir,
               std::string logFile, int maxBackupIndex, std::string source, bool enableLogMgrDebug,
               std::string listenAddress)
    : LogMgr(DiagnosticsOnly{}, enableLogMgrDebug, logDir) {
    logmgr::stats::reset();
    logMgrLog.debug("Enter: LogMgr(%s, %s, %s, %s, %d, %s, %s)", syslogThreshold.c_str(),
                    logfileThreshold.c_str(), logDir.c_str(), logFile.c_str(), maxBackupIndex,
                    source.c_str(), enableLogMgrDebug ? "true" : "false");
    std::uint32_t address = 0;
    if (!readListenAddress(listenAddress, address)) {
        logMgrLog.error(
            "LogMgr(): invalid listenAddress [%s], expected an IPv4 address such as "
            "127.0.0.1; not started",
            listenAddress.c_str());
        return;
    }
    if (address != 0)
        logMgrLog.debug("LogMgr(): listening on address %s only", listenAddress.c_str());
    if (!canListenOn(listenAddress, address, logMgrLog)) return;
    if (!createComponents(syslogThreshold, logfileThreshold, logDir, logFile, maxBackupIndex,
                          source, address)) {
        destroyComponents(ServerFirst);
        logMgrLog.error("LogMgr(): SrvSocket and/or QueueMgr instantiation Failed");
        return;
    }
    if (!startThreads()) {
        destroyComponents(ServerFirst);
        logMgrLog.error("LogMgr(): Failed to start Queue Thread and/or Socket Thread");
        return;
    }
    while (!queueMgr->queueMgrRunning()) logmgr::platform::sleepMillis(kQueueStartPollMillis);
    logMgrLog.debug("Exit: LogMgr()");
}

bool LogMgr::createComponents(const std::string& syslogThreshold,
                              const std::string& logfileThreshold, const std::string& logDir,
                              const std::string& logFile, int maxBackupIndex,
                              const std::string& source, unsigned int listenAddress) {
    serverSocket = listenOnFirstFreePort(listenAddress);
    if (!serverSocket) return false;
    publishPort();
    logMgrLog.debug("LogMgr(): Server Socket Listening on port %d", port);

    nsCLog::eSeverity syslogLevel = nsCLog::getLevelStringAsEnum(syslogThreshold);
    nsCLog::eSeverity logfileLevel = nsCLog::getLevelStringAsEnum(logfileThreshold);
    // A mistyped threshold falls back instead of muting an output; say so.
    if (!nsCLog::isLevelKeyword(syslogThreshold))
        logMgrLog.warn("LogMgr(): unknown syslogThreshold [%s], using %s", syslogThreshold.c_str(),
                       nsCLog::getThresholdEnumAsString(syslogLevel).c_str());
    if (!nsCLog::isLevelKeyword(logfileThreshold))
        logMgrLog.warn("LogMgr(): unknown logfileThreshold [%s], using %s",
                       logfileThreshold.c_str(),
                       nsCLog::getThresholdEnumAsString(logfileLevel).c_str());
    queueMgr = new QueueMgr(logmgr::manager::linksOf(*this).service, syslogLevel, logfileLevel,
                            logDir, logFile, maxBackupIndex, source);
    return serverSocket->isOpen() && queueMgr->isValid();
}

// Probes the candidates in order and listens on the first that nobody
// answers on. A port that another process takes between the probe and the
// bind is skipped, so the published port is always one this manager holds.
ServerSocket* LogMgr::listenOnFirstFreePort(unsigned int listenAddress) {
    const logmgr::manager::ComponentLinks links = logmgr::manager::linksOf(*this);
    for (int candidate = FIRST_PORT; candidate <= LAST_PORT; ++candidate) {
        if (!nsSocket::isPortOpen(candidate)) continue;
        ServerSocket* server =
            new ServerSocket(candidate, listenAddress, this, links.service, links.queue);
        if (server->isOpen()) {
            port = candidate;
            return server;
        }
        delete server;
    }
    return nullptr;
}

void LogMgr::publishPort() {
    if (!logmgr::platform::setEnvironmentVariable("ZPLOGPORT", std::to_string(port)))
        logMgrLog.error("LogMgr(): Failed to set %%ZPLOGPORT%% Env Variable");
}

bool LogMgr::startThreads() {
    running.store(true);
    bool queueStarted = pthread_create(&queueThread, nullptr, runQueueThread, this) == 0;
    bool socketStarted = pthread_create(&socketThread, nullptr, runSockListenThread, this) == 0;
    if (queueStarted && socketStarted) {
        threadsStarted = true;
        return true;
    }
    running.store(false);
    if (queueStarted) {
        queueMgr->flush();
        pthread_join(queueThread, nullptr);
    }
    if (socketStarted) {
        serverSocket->wake();
        pthread_join(socketThread, nullptr);
    }
    return false;
}

// The one way components are freed. After a failed start the server goes
// first: its close may still hand records to the queue. After a run the
// socket thread has closed the server already, and the queue goes first.
void LogMgr::destroyComponents(DestroyOrder order) {
    // No in-process call may be inside a component while it is freed.
    logmgr::manager::GateClosure closure;
    if (order == ServerFirst) destroyServer();
    delete queueMgr;
    queueMgr = nullptr;
    destroyServer();
}

void LogMgr::destroyServer() {
    delete serverSocket;
    serverSocket = nullptr;
}

LogMgr::~LogMgr() {
    logMgrLog.debug("Enter: ~LogMgr()");
    shutdown();
    logMgrLog.debug("Exit: ~LogMgr()");
    // Once the gate reopens, neither the handle nor the in-process binding
    // can lead a call to this manager any more.
    logmgr::manager::GateClosure closure;
    LogMgr* self = this;
    currentLogMgr.compare_exchange_strong(self, nullptr);
    logmgr::manager::retire(this);
}

bool LogMgr::logMgrRunning() { return running.load(); }

void LogMgr::shutdown() {
    if (running.load()) {
        logMgrLog.debug("Enter: LogMgr::shutdown()");
        // In-process calls in flight finish their push first (the queue
        // thread still drains it); later ones are dropped, so none can reach
        // the components freed below, whoever calls shutdown().
        logmgr::manager::GateClosure closure;
        running.store(false);
        // Wake both workers instead of waiting out their poll intervals.
        if (serverSocket) serverSocket->wake();
        if (queueMgr) queueMgr->flush();
        if (threadsStarted) {
            pthread_join(queueThread, nullptr);
            pthread_join(socketThread, nullptr);
            threadsStarted = false;
        }
        // Writes what the socket thread queued after the queue thread's
        // final drain, then releases the locks.
        if (queueMgr) queueMgr->shutdown();
        logMgrLog.debug("LogMgr::shutdown(): statistics: %s",
                        LogMgrFormatStats(LogMgrGetStats()).c_str());
        destroyComponents(QueueFirst);
    }
    logMgrLog.debug("Exit: LogMgr::shutdown()");
}

namespace {
LogMgr* managerOf(void* argument) {
    return argument ? static_cast<LogMgr*>(argument) : currentLogMgr.load();
}
}  // namespace

void* runQueueThread(void* manager) {
    logmgr::manager::enterLibraryThread(logmgr::manager::LibraryThread::kQueue);
    LogMgr* logMgr = managerOf(manager);
    logMgr->logMgrLog.debug("runQueueThread(): Queue Manager Thread Started");
    while (logMgr->running.load()) logMgr->queueMgr->runQueueMgr();
    logMgr->logMgrLog.debug("runQueueThread(): Queue Manager Thread CLOSED");
    return nullptr;
}

void* runSockListenThread(void* manager) {
    logmgr::manager::enterLibraryThread(logmgr::manager::LibraryThread::kSocket);
    LogMgr* logMgr = managerOf(manager);
    logMgr->logMgrLog.debug("runSockListenThread(): Server Socket Thread Started");
    while (logMgr->running.load()) {
        logMgr->serverSocket->acceptConnections();
        if (logMgr->running.load()) logmgr::platform::sleepMillis(kServerRetryPauseMillis);
    }
    logMgr->serverSocket->close();
    logMgr->logMgrLog.debug("runSockListenThread(): Server Socket Thread CLOSED");
    return nullptr;
}
