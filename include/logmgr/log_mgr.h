// The log manager: owns the diagnostic log, the server and the queue
// manager, and runs the queue and socket threads.
//
// What it promises:
//  - threads: build, shut down and destroy a manager from one thread at a
//    time; logMgrRunning() is for any thread, and the in-process calls of
//    api.h may run on any thread throughout;
//  - ownership: the manager owns its diagnostic log, server, queue manager
//    and threads; the components it builds are handed its diagnostic log
//    and running flag, and reach nothing once it is destroyed;
//  - errors: a manager that could not start is not running
//    (logMgrRunning()), and its diagnostic log says why.
#pragma once

#include <pthread.h>

#include <atomic>
#include <string>

#include "logmgr/export.h"
#include "logmgr/log_mgr_log.h"

class ServerSocket;
class QueueMgr;

class LOGMGR_API LogMgr {
public:
    // First and last candidate port numbers; the TCP port is the low 16 bits.
    static constexpr int FIRST_PORT = 99900;
    static constexpr int LAST_PORT = 99999;

    // Builds the diagnostic log, sets currentLogMgr, picks and publishes a
    // port (ZPLOGPORT), creates the server and the queue manager and starts
    // both threads. logMgrRunning() tells whether all of it succeeded.
    LogMgr(std::string syslogThreshold, std::string logfileThreshold, std::string logDir,
           std::string logFile, int maxBackupIndex, std::string source, bool enableLogMgrDebug);
    // As above, the server listening on one local IPv4 address given as
    // dotted text ("127.0.0.1"); empty means every interface. Any other text
    // fails the start with an error in the diagnostic log.
    LogMgr(std::string syslogThreshold, std::string logfileThreshold, std::string logDir,
           std::string logFile, int maxBackupIndex, std::string source, bool enableLogMgrDebug,
           std::string listenAddress);

    // Builds only the diagnostic log and sets currentLogMgr; the manager is
    // not running. For components driven without the full service.
    struct DiagnosticsOnly {};
    LogMgr(DiagnosticsOnly, bool enableLogMgrDebug, std::string logDir);

    // shutdown(), then clears currentLogMgr if it designates this manager
    // and drops the in-process calls' binding, waiting for calls in flight.
    ~LogMgr();
    LogMgr(const LogMgr&) = delete;
    LogMgr& operator=(const LogMgr&) = delete;

    // Not running: the start failed (the diagnostic log says why: an
    // address that cannot be listened on, no free port, a component or a
    // thread that could not be made), the manager was built
    // DiagnosticsOnly, or it has been shut down.
    bool logMgrRunning();
    // Stops both threads, writing every queued record, and frees the
    // components. In-process calls already inside the manager finish first;
    // later ones are dropped. Safe to call more than once.
    void shutdown();

    // Constructed first and destroyed last, so every other step can log.
    LogMgrLog logMgrLog;
    // What logMgrRunning() tells; the workers run while it is set.
    std::atomic<bool> running;
    // The worker threads, while started.
    pthread_t socketThread;
    pthread_t queueThread;
    // The components; null before they are made and once freed.
    ServerSocket* serverSocket;
    QueueMgr* queueMgr;
    // The port number chosen (99900..99999), 0 when none.
    int port;

private:
    bool createComponents(const std::string& syslogThreshold, const std::string& logfileThreshold,
                          const std::string& logDir, const std::string& logFile, int maxBackupIndex,
                          const std::string& source, unsigned int listenAddress);
    ServerSocket* listenOnFirstFreePort(unsigned int listenAddress);
    void publishPort();
    bool startThreads();
    enum DestroyOrder { ServerFirst, QueueFirst };
    void destroyComponents(DestroyOrder order);
    void destroyServer();

    // True while both worker threads exist and have not been joined.
    bool threadsStarted;
};

// The running manager, or null. Set by each manager's constructor.
extern LOGMGR_API std::atomic<LogMgr*> currentLogMgr;

// Thread start routines of the queue and socket threads. The argument is the
// manager to serve; null means currentLogMgr.
LOGMGR_API void* runQueueThread(void* manager);
LOGMGR_API void* runSockListenThread(void* manager);
