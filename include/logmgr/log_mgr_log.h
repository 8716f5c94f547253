// The library's own diagnostic log: "ZPLogMgrDebug.log" in the log directory.
//
// What it promises:
//  - threads: any thread may log while the log exists; lines never
//    interleave;
//  - ownership: the log owns its file; the manager owns its log, and the
//    components it runs write to it through their link to the manager;
//  - errors: none reach the caller; a log whose file could not be opened
//    drops its lines.
#pragma once

#include <pthread.h>

#include <cstdarg>
#include <fstream>
#include <string>

#include "logmgr/export.h"

class LOGMGR_API LogMgrLog {
public:
    // Switched on or off for life. When on, truncates (or creates)
    // logDir + "/ZPLogMgrDebug.log"; a failure to open is not reported and
    // later lines are dropped. When off, nothing is opened and no mutex exists.
    LogMgrLog(bool enabled, std::string logDir);
    // Closes the file; no line may be logged meanwhile.
    ~LogMgrLog();
    LogMgrLog(const LogMgrLog&) = delete;
    LogMgrLog& operator=(const LogMgrLog&) = delete;

    // Each writes one line: its prefix ("LogMgr:DEBUG ", "LogMgr:WARN ",
    // "LogMgr:ERROR "), the printf-formatted text cut to 1023 characters, and
    // a newline; the line is in the file when the call returns. Lines from
    // concurrent threads never interleave. A disabled log formats nothing.
    void debug(const char* format, ...) LOGMGR_PRINTF(2, 3);
    void warn(const char* format, ...) LOGMGR_PRINTF(2, 3);
    void error(const char* format, ...) LOGMGR_PRINTF(2, 3);

    // Hold the line mutex. No-ops on a disabled log. The holder must not log
    // until it has unlocked.
    void mutexLock();
    void mutexUnlock();

    // Whether the log was switched on (its file may still have failed to
    // open).
    bool isEnabled() const { return enabled; }

    // Longest formatted text kept on one line (the library's bound for every
    // formatted text).
    static constexpr int MAX_MESSAGE_LENGTH = 1023;

private:
    void writeLine(const std::string& prefix, const char* format, va_list args);

    bool enabled;
    std::string debugPrefix;
    std::string warnPrefix;
    std::string errorPrefix;
    pthread_mutex_t logMutex;
    std::ofstream debugStream;
};
