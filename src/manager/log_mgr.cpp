#include "logmgr/log_mgr.h"

std::atomic<LogMgr*> currentLogMgr{nullptr};

LogMgr::LogMgr(DiagnosticsOnly, bool enableLogMgrDebug, std::string logDir)
    : logMgrLog(enableLogMgrDebug, std::move(logDir)),
      running(false),
      socketThread(),
      queueThread(),
      serverSocket(nullptr),
      queueMgr(nullptr),
      port(0) {
    currentLogMgr.store(this);
}

LogMgr::LogMgr(std::string syslogThreshold, std::string logfileThreshold, std::string logDir,
               std::string logFile, int maxBackupIndex, std::string source,
               bool enableLogMgrDebug)
    : LogMgr(DiagnosticsOnly{}, enableLogMgrDebug, logDir) {
    logMgrLog.debug("Enter: LogMgr(%s, %s, %s, %s, %d, %s, %s)", syslogThreshold.c_str(),
                    logfileThreshold.c_str(), logDir.c_str(), logFile.c_str(), maxBackupIndex,
                    source.c_str(), enableLogMgrDebug ? "true" : "false");
}

LogMgr::~LogMgr() {
    logMgrLog.debug("Enter: ~LogMgr()");
    shutdown();
    logMgrLog.debug("Exit: ~LogMgr()");
    LogMgr* self = this;
    currentLogMgr.compare_exchange_strong(self, nullptr);
}

bool LogMgr::logMgrRunning() { return running.load(); }

void LogMgr::shutdown() { logMgrLog.debug("Exit: LogMgr::shutdown()"); }
