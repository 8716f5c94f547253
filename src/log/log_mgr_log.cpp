#include "logmgr/log_mgr_log.h"

#include <cstdio>

#include "platform/file_system.h"

namespace {
const char kDiagnosticFileName[] = "ZPLogMgrDebug.log";
}

LogMgrLog::LogMgrLog(bool enabled, std::string logDir)
    : enabled(enabled),
      debugPrefix("LogMgr:DEBUG "),
      warnPrefix("LogMgr:WARN "),
      errorPrefix("LogMgr:ERROR ") {
    if (!enabled) return;
    pthread_mutex_init(&logMutex, nullptr);
    // Every start begins a fresh diagnostic log; an open failure is not
    // reported (there is nowhere to report it) and lines are then dropped.
    debugStream.open(logmgr::platform::joinPath(logDir, kDiagnosticFileName),
                     std::ios::out | std::ios::trunc);
}

LogMgrLog::~LogMgrLog() {
    if (!enabled) return;
    pthread_mutex_lock(&logMutex);
    debugStream.close();
    pthread_mutex_unlock(&logMutex);
    enabled = false;
    pthread_mutex_destroy(&logMutex);
}

void LogMgrLog::writeLine(const std::string& prefix, const char* format, va_list args) {
    char text[MAX_MESSAGE_LENGTH + 1];
    int n = std::vsnprintf(text, sizeof text, format, args);
    if (n < 0) n = 0;
    if (n > MAX_MESSAGE_LENGTH) n = MAX_MESSAGE_LENGTH;

    // Compose the whole line first so it leaves in one write under the lock.
    std::string line;
    line.reserve(prefix.size() + static_cast<size_t>(n) + 1);
    line.append(prefix).append(text, static_cast<size_t>(n)).push_back('\n');

    pthread_mutex_lock(&logMutex);
    debugStream.write(line.data(), static_cast<std::streamsize>(line.size()));
    debugStream.flush();
    pthread_mutex_unlock(&logMutex);
}

void LogMgrLog::debug(const char* format, ...) {
    if (!enabled) return;
    va_list args;
    va_start(args, format);
    writeLine(debugPrefix, format, args);
    va_end(args);
}

void LogMgrLog::warn(const char* format, ...) {
    if (!enabled) return;
    va_list args;
    va_start(args, format);
    writeLine(warnPrefix, format, args);
    va_end(args);
}

void LogMgrLog::error(const char* format, ...) {
    if (!enabled) return;
    va_list args;
    va_start(args, format);
    writeLine(errorPrefix, format, args);
    va_end(args);
}

void LogMgrLog::mutexLock() {
    if (enabled) pthread_mutex_lock(&logMutex);
}

void LogMgrLog::mutexUnlock() {
    if (enabled) pthread_mutex_unlock(&logMutex);
}
