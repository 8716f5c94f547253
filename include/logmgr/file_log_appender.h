// The rolling log file: one live file, rolled into numbered backups when a
// line arrives more than 24 hours after the live file's creation time.
#pragma once

#include <pthread.h>

#include <atomic>
#include <fstream>
#include <string>

#include "logmgr/export.h"
#include "logmgr/log_appender.h"

class LogMgr;
class LogMgrLog;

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
    // write. True once the line has been handed to the OS; false when the
    // file cannot be opened or the write failed.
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

    // Rollover steps.
    bool backUpLiveFile();
    bool keepLiveFileAfterFailedCopy();
    bool replaceLiveFile();
    // Opens the stream unbuffered (each line leaves in one write); stamps the
    // creation time if the open created the file.
    bool openStream(std::ios::openmode mode);
    void closeStream();
    // Records the live file's creation time; kept in memory where the file
    // system refuses. False only when the file does not exist.
    bool stampCreationTime(long long seconds);
    LogMgrLog* diagnostics() const;

    std::ofstream logStream;
    pthread_mutex_t fileMutex;
    std::string filePath;
    int maxBackupIndex;

    // The manager whose diagnostic log receives this appender's messages,
    // taken from currentLogMgr at construction; null for none.
    LogMgr* logMgr;
    // Creation time of the live file held here when the file system refused
    // to record it.
    bool creationTimeInMemory;
    long long creationTimeKept;
    bool refusalReported;
};
