// The rolling log file: one live file, rolled into numbered backups when a
// line arrives more than 24 hours after the live file's creation time.
#pragma once

#include <pthread.h>

#include <atomic>
#include <fstream>
#include <string>

#include "logmgr/export.h"
#include "logmgr/log_appender.h"

class LOGMGR_API FileLogAppender : public CLogAppender {
public:
    // Opens (or creates) dir + "/" + fileName for appending. maxBackupIndex
    // is the number of numbered backups kept; 0 or less keeps none.
    // The optional clock is used for every time this appender reads or
    // stamps (rollover test, creation time).
    FileLogAppender(std::string source, std::string dir, std::string fileName,
                    int maxBackupIndex, std::string pattern, ClockFn clockFn = nullptr);
    virtual ~FileLogAppender();

    // Rolls over if due, then appends the rendered line and a newline in one
    // write; the line has been handed to the OS when this returns true.
    bool writeLog(nsCLog::eSeverity severity, std::string message) override;

    void mutexLock();
    void mutexUnlock();

    const std::string& getFilePath() const { return filePath; }

    // Seconds after the live file's creation time at which the next line
    // rolls the file over (strictly later).
    static const long long ROLLOVER_PERIOD = 86400;

    // Shared by every instance in the process: the moment the next rollover
    // is measured from. 0 until the first instance sets it.
    static std::atomic<long long> startTime;

private:
    void setStartTime();
    bool rollover();
    void rolloverFiles();

    std::ofstream logStream;
    pthread_mutex_t fileMutex;
    std::string filePath;
    int maxBackupIndex;
};
