// LogMgrInit and LogMgrFini: start and stop the one log manager; the ends
// of a process that come without LogMgrFini stop it too.
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "api/configuration.h"
#include "log/diagnostic_tags.h"
#include "logmgr/api.h"
#include "logmgr/log_mgr.h"
#include "logmgr/queue_mgr.h"
#include "manager/crash_guard.h"
#include "manager/in_process_binding.h"
#include "platform/file_system.h"
#include "platform/process_end.h"

namespace {

// A process's end waits for the queued records while they are being
// written (a long backlog takes its time, up to a minute); an output that
// writes nothing for 3 seconds (a frozen file system) must not hold the
// process: the service is then left to end with it.
const int kProcessEndWriteMillis = 60000;
const int kProcessEndStallMillis = 3000;

// How long the library's unload waits for the system to end the queue
// thread before it writes what that thread left.
const int kUnloadWaitMillis = 1000;

LogMgr* ownedLogMgr = nullptr;
bool initialised = false;
// Held while the service starts or stops. The ends of a process only try
// it: a thread that holds it is stopping the service already.
std::mutex lifecycle;

void finiLocked() {
    if (!initialised) return;
    initialised = false;
    logmgr::manager::stopCrashGuard();
    // Both keep in-process calls away while they run: shutdown until the
    // components are freed, the destructor until nothing leads to the manager.
    ownedLogMgr->shutdown();
    delete ownedLogMgr;
    ownedLogMgr = nullptr;
}

// main returned or exit() was called, without LogMgrFini.
void stopAtProcessEnd() {
    std::unique_lock<std::mutex> hold(lifecycle, std::try_to_lock);
    if (!hold.owns_lock() || !initialised) return;
    if (!ownedLogMgr->queueMgr->waitUntilWritten(kProcessEndWriteMillis, kProcessEndStallMillis))
        return;
    finiLocked();
}

// Every host thread has ended; the library's own would keep the process
// alive. It ends as the end of its last thread ends it.
void stopForLastThread() {
    stopAtProcessEnd();
    std::exit(0);
}

// The system ends the queue thread as the process ends (Windows, at the
// library's unload); what it left goes to the file from here. The manager
// is left as it is: stopping it would wait for ended threads.
void writeAtUnload() {
    if (!initialised || !ownedLogMgr->queueMgr) return;
    if (!logmgr::manager::waitForQueueThreadEnd(kUnloadWaitMillis)) return;
    ownedLogMgr->queueMgr->writeFileLinesNow(logmgr::manager::localTimeNow());
    initialised = false;
}

bool ensureDirectory(const std::string& path) {
    if (logmgr::platform::fileExists(path)) return true;
    if (logmgr::platform::makeDirectory(path)) return true;
    std::string message = LOGMGR_TAG_INIT_OUTPUT " - Could not create directory " + path + "\n";
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fflush(stdout);
    return false;
}

// Said before the manager is built, which then fails and records why in its
// diagnostic log: a mistyped address must not open the port to the network.
void reportInvalidListenAddress(const std::string& address) {
    std::string message = LOGMGR_TAG_INIT_OUTPUT " - Invalid listenAddress " + address +
                          " (expected an IPv4 address such as 127.0.0.1)\n";
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fflush(stdout);
}

void guardAgainstEnds(bool crashHandler) {
    if (!logmgr::platform::callAtProcessEnd(stopAtProcessEnd))
        ownedLogMgr->logMgrLog.warn("LogMgrInit(): the end of the process cannot be watched");
    logmgr::platform::callAtUnloadOnExit(writeAtUnload);
    if (!logmgr::manager::startCrashGuard(*ownedLogMgr, crashHandler, stopForLastThread))
        ownedLogMgr->logMgrLog.warn("LogMgrInit(): the crash guard could not start");
}

// A value that could not be read falls back to its default, as an unknown
// threshold word does; the diagnostic log says which.
void applyQueueBound(LogMgr& manager, const logmgr::api::Configuration& c) {
    for (const std::string& problem : c.problems)
        manager.logMgrLog.warn("LogMgrInit(): %s", problem.c_str());
    const logmgr::api::QueueBoundSettings& b = c.queueBound;
    manager.queueMgr->setQueueBound(b.maxQueueBytes, b.queueFullPolicy, b.queueFullWaitMs);
}

}  // namespace

bool LogMgrInit(std::map<std::string, std::string> config, std::string baseDir) {
    std::lock_guard<std::mutex> hold(lifecycle);
    if (initialised) {
        ownedLogMgr->logMgrLog.warn(
            "LogMgrInit(): a log manager is already running; the call is ignored");
        return false;
    }
    logmgr::api::Configuration c = logmgr::api::readConfiguration(config, baseDir);
    if (!ensureDirectory(c.logDir)) {
        initialised = false;
        return false;
    }
    if (!logmgr::api::isValidListenAddress(c.listenAddress))
        reportInvalidListenAddress(c.listenAddress);
    ownedLogMgr = new LogMgr(c.syslogThreshold, c.logfileThreshold, c.logDir, c.logFile,
                             c.maxBackupIndex, c.source, c.enableLogMgrDebug, c.listenAddress);
    if (ownedLogMgr->logMgrRunning()) {
        ownedLogMgr->queueMgr->setAlertStderr(c.alertStderr);
        applyQueueBound(*ownedLogMgr, c);
        initialised = true;
        guardAgainstEnds(c.crashHandler);
        return true;
    }
    initialised = false;
    // A manager that never started has nothing to stop; its destructor keeps
    // in-process calls away while it goes.
    delete ownedLogMgr;
    ownedLogMgr = nullptr;
    return false;
}

void LogMgrFini() {
    std::lock_guard<std::mutex> hold(lifecycle);
    finiLocked();
}
