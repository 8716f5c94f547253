// The record queue and its worker loop: records from any thread, written in
// order to the event log and the log file, each behind its own threshold.
#pragma once

#include <pthread.h>

#include <atomic>
#include <deque>
#include <string>

#include "logmgr/event_log_appender.h"
#include "logmgr/export.h"
#include "logmgr/file_log_appender.h"
#include "logmgr/internal_log_obj.h"
#include "logmgr/vocabulary.h"

class LogMgr;

class LOGMGR_API QueueMgr {
public:
    // Longest wait of one turn of the queue thread, in seconds.
    static const int QUEUE_MANAGER_POLL_INTERVAL = 2;

    // Builds both appenders with the pattern "%d %t | %s | %e | %m" (the
    // event-log appender under the event source "Zephra"). Valid only when a
    // manager (currentLogMgr) exists.
    QueueMgr(nsCLog::eSeverity syslogThreshold, nsCLog::eSeverity logfileThreshold,
             std::string logDir, std::string logFile, int maxBackupIndex, std::string source);
    ~QueueMgr();
    QueueMgr(const QueueMgr&) = delete;
    QueueMgr& operator=(const QueueMgr&) = delete;

    bool isValid();
    bool queueMgrRunning();

    // Queues a copy of the record. Never waits for file or event-log I/O.
    void push(InternalLogObj record);

    // Body of the queue thread: drains and writes until the manager's running
    // flag falls, then drains once more and returns.
    void runQueueMgr();

    // Routes one record by target and threshold and writes it.
    void processLogMsg(InternalLogObj& record);

    // Wakes the queue thread and clears queueRunning.
    void flush();
    // Writes any record still queued, then destroys the locks. Idempotent.
    void shutdown();

    // The file threshold as text; "UNKNOWN" outside 100..500.
    std::string returnlogThresholdLevel();

    std::atomic<bool> queueRunning;
    bool valid;
    LogMgr* logMgr;
    std::deque<InternalLogObj> logQueue;
    FileLogAppender fileAppender;
    CEventLogAppender eventLogAppender;
    pthread_mutex_t queueMutex;
    pthread_mutex_t wakeMutex;
    pthread_cond_t wakeCond;
    nsCLog::eSeverity syslogThreshold;
    nsCLog::eSeverity logfileThreshold;
};
