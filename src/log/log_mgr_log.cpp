/*
 * Writes the manager's own diagnostic lines to a file that is truncated at each start, each line
 * prefixed by its level and written whole under a mutex. A disabled log never initialises the
 * mutex, so every method that touches it first checks enabled. The destructor closes the stream
 * under the lock and only then destroys the mutex.
 */
#include "logmgr/log_mgr_log.h"

#include "log/bounded_format.h"
#include "log/mutex_hold.h"
#include "platform/file_system.h"

namespace {
const char kDiagnosticFileName[] = "ZPLogMgrDebug.log";
}

LogMgrLog::LogMgrLog(bool enabled, std::string logDir)
    : enabled(enabled),
      debugPrefix("LogMgr:DEBUG "),
      warnPrefix("LogMgr:WARN "),
      errorPrefix("LogMgr:ERROR ") {
    // Returning here leaves logMutex uninitialised; mutexLock, mutexUnlock and the destructor all
    // rely on enabled to skip it.
    if (!enabled) return;
    pthread_mutex_init(&logMutex, nullptr);
    // Every start begins a fresh diagnostic log; an open failure is not
    // reported (there is nowhere to report it) and lines are then dropped.
    debugStream.open(logmgr::platform::joinPath(logDir, kDiagnosticFileName),
                     std::ios::out | std::ios::trunc);
}

LogMgrLog::~LogMgrLog() {
    if (!enabled) return;
    {
        logmgr::log::MutexHold hold(logMutex);
        debugStream.close();
    }
    enabled = false;
    pthread_mutex_destroy(&logMutex);
}

void LogMgrLog::writeLine(const std::string& prefix, const char* format, va_list args) {
    const std::string text = logmgr::log::formatBounded(format, args);

    // Compose the whole line first so it leaves in one write under the lock.
    std::string line;
    line.reserve(prefix.size() + text.size() + 1);
    line.append(prefix).append(text).push_back('\n');

    logmgr::log::MutexHold hold(logMutex);
    debugStream.write(line.data(), static_cast<std::streamsize>(line.size()));
    // Flushing each line puts it in the file even if the process stops right after.
    debugStream.flush();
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

// Lets callers hold the same lock that writeLine takes; on a disabled log both calls do nothing.
void LogMgrLog::mutexLock() {
    if (enabled) pthread_mutex_lock(&logMutex);
}

void LogMgrLog::mutexUnlock() {
    if (enabled) pthread_mutex_unlock(&logMutex);
}
