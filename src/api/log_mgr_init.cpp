// LogMgrInit and LogMgrFini: start and stop the one log manager.
#include <cstdio>

#include "manager/in_process_binding.h"
#include "api/configuration.h"
#include "logmgr/api.h"
#include "logmgr/log_mgr.h"
#include "logmgr/queue_mgr.h"
#include "platform/file_system.h"

namespace {

LogMgr* ownedLogMgr = nullptr;
bool initialised = false;

bool ensureDirectory(const std::string& path) {
    if (logmgr::platform::fileExists(path)) return true;
    if (logmgr::platform::makeDirectory(path)) return true;
    std::string message = "LogMgr-Wrapper::LogMgrIniti() - Could not create directory " + path + "\n";
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fflush(stdout);
    return false;
}

// Said before the manager is built, which then fails and records why in its
// diagnostic log: a mistyped address must not open the port to the network.
void reportInvalidListenAddress(const std::string& address) {
    std::string message = "LogMgr-Wrapper::LogMgrIniti() - Invalid listenAddress " + address +
                          " (expected an IPv4 address such as 127.0.0.1)\n";
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fflush(stdout);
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
    if (!initialised) return;
    initialised = false;
    // Both keep in-process calls away while they run: shutdown until the
    // components are freed, the destructor until nothing leads to the manager.
    ownedLogMgr->shutdown();
    delete ownedLogMgr;
    ownedLogMgr = nullptr;
}
