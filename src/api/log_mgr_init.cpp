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

// Stops the manager and frees it once no in-process call can reach it.
void destroyManager(LogMgr* manager) {
    logmgr::manager::closeAndUnbind();
    manager->shutdown();
    delete manager;
    logmgr::manager::reopen();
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
    ownedLogMgr = new LogMgr(c.syslogThreshold, c.logfileThreshold, c.logDir, c.logFile,
                             c.maxBackupIndex, c.source, c.enableLogMgrDebug);
    if (ownedLogMgr->logMgrRunning()) {
        ownedLogMgr->queueMgr->setAlertStderr(c.alertStderr);
        initialised = true;
        return true;
    }
    initialised = false;
    destroyManager(ownedLogMgr);
    ownedLogMgr = nullptr;
    return false;
}

void LogMgrFini() {
    if (!initialised) return;
    initialised = false;
    destroyManager(ownedLogMgr);
    ownedLogMgr = nullptr;
}
