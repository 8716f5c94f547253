// The rolling log file: one live file, rolled into numbered backups when a
// line arrives more than 24 hours after the live file's creation time.
//
// What it promises:
//  - threads: writeLog() and writeLogs() may be called from any thread, one
//    batch at a time (they take the file's mutex); the *Direct calls and
//    isWriting() are for a crash handler: they take no lock;
//  - ownership: the appender owns the live file it holds open and the
//    numbered backups beside it; its diagnostics go to the manager running
//    at construction (or the queue manager's), to none once it is gone;
//  - errors: a line that could not be written returns false, and the
//    diagnostic log says why; a live file that cannot be opened is tried
//    again at the next line.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logmgr/export.h"
#include "logmgr/log_appender.h"

class LogMgrLog;

namespace logmgr {
namespace log {
class ServiceTie;
}
namespace platform {
class AppendFile;
}
namespace appenders {
class LineLayout;
}
}  // namespace logmgr

class LOGMGR_API FileLogAppender : public CLogAppender {
public:
    // Opens (or creates) dir + "/" + fileName for appending. maxBackupIndex
    // is the number of numbered backups kept; 0 or less keeps none.
    // The optional clock is used for every time this appender reads or
    // stamps (rollover test, creation time).
    FileLogAppender(std::string source, std::string dir, std::string fileName, int maxBackupIndex,
                    std::string pattern, ClockFn clockFn = nullptr);
    // Closes the live file.
    virtual ~FileLogAppender();

    // Rolls over if due, then appends the rendered line and a newline in one
    // write. True once the line has been handed to the OS; false when the
    // file cannot be opened or the write failed. A live file removed or
    // replaced from outside (a log rotator, "rm -rf log/") is noticed at the
    // next call, or at the line after a failed write, and reopened at its
    // path.
    bool writeLog(nsCLog::eSeverity severity, std::string message) override;

    // One line for writeLogs(): its text, which must stay until the call
    // returns; `written` is its outcome.
    struct PendingLine {
        PendingLine(nsCLog::eSeverity severity, const char* text, std::size_t length)
            : severity(severity), text(text), length(length), written(false) {}
        PendingLine(nsCLog::eSeverity severity, const std::string* message, bool written)
            : severity(severity),
              text(message->data()),
              length(message->size()),
              written(written) {}
        nsCLog::eSeverity severity;
        const char* text;
        std::size_t length;
        bool written;
    };
    // Writes the lines in order, each exactly as writeLog() would (rollover
    // checked for every line; a line that rolls the file over is the first
    // of the new one). The lines between two such events leave in one write
    // (a few for a very large batch), so every line has reached the OS when
    // the call returns; a write cut short keeps the whole lines it carried
    // and takes back the fragment of the next.
    void writeLogs(std::vector<PendingLine>& lines);

    // Hold the file's mutex, which every write takes: while it is held, no
    // line is written.
    void mutexLock();
    void mutexUnlock();

    // The live file's path: the directory and file name given, joined.
    const std::string& getFilePath() const { return filePath; }

    // For a crash handler, when the queue thread cannot write: appends one
    // line straight to the live file, without allocating or taking a lock.
    // `localSeconds` is the time already moved into local time. False when
    // no file is open, or while a write is under way (the line would wait
    // behind a write that may never end, on a frozen file system).
    bool writeLineDirect(nsCLog::eSeverity severity, const char* message, std::size_t size,
                         long long localSeconds);
    // Whether a batch is being written to the live file now. Signal-safe.
    bool isWriting() const { return writeUnderWay.load(); }
    // The system has ended the thread that wrote: a write it left under way
    // will never end, and must not keep writeLineDirect() out; the lines of
    // it that reached the file count as handled (where the file's size can
    // tell). Only when no other thread runs.
    void noteWriterEnded();

    // The lines given to writeLogs() so far whose write has returned (or
    // that could not be written): a caller that handed lines over knows how
    // many of them are done with.
    std::uint64_t linesHandled() const { return linesDone.load(std::memory_order_acquire); }

    // As writeLineDirect, the line ending in the description of a stack
    // frame after `label`.
    bool writeFrameDirect(nsCLog::eSeverity severity, const char* label, void* frame,
                          long long localSeconds);

    // Seconds after the live file's creation time at which the next line
    // rolls the file over (strictly later).
    static const long long ROLLOVER_PERIOD = 86400;

    // The moment the next rollover is measured from, as last set by any
    // instance; for hosts that watch it. 0 until the first instance sets it.
    // Each instance decides from the creation time of the file it opened.
    static std::atomic<long long> startTime;

private:
    friend class QueueMgr;
    // As the exported constructor, for the queue manager, which hands down
    // its manager's diagnostic log (log/service_link.h).
    FileLogAppender(std::shared_ptr<const logmgr::log::ServiceTie> service, std::string source,
                    std::string dir, std::string fileName, int maxBackupIndex, std::string pattern,
                    ClockFn clockFn = nullptr);

    // The steps before a line is rendered: rollover, the live file's path,
    // reopening. False when no file can take the line.
    bool prepareForLine(const PendingLine& line);
    bool pathCheckDue() const;
    // Whether prepareForLine() has anything to do: otherwise it would
    // change nothing and say true.
    bool fileMayChange();
    // Ends the last rendered line as text files end lines on this system.
    void endSystemTextLine(std::size_t start);
    // Writes the lines in batchText, from `first` on, and records their
    // outcomes.
    void writeBuffered(std::vector<PendingLine>& lines, std::size_t& first);
    // Measures the next rollover from the live file's creation time (now
    // when the file does not exist).
    void setStartTime();
    void restartPeriodAt(long long seconds);
    bool rolloverDue();
    // The live file becomes backup 1 by a rename, which takes the same time
    // at any size; by a copy, then emptied in place, only where no rename is
    // possible. Whatever another program holds open, every line ends up in
    // exactly one file: a rollover that cannot complete leaves every file as
    // it was, and the live file takes the next lines. False then.
    bool rollover();
    // One rename of the backup shift.
    struct BackupMove {
        std::string from;
        std::string to;
    };
    // Moves every backup up by one number, highest first, the oldest
    // (maxBackupIndex) to a name of its own until commitBackupShift(). Stops
    // at the first that cannot move, and then moves the others back: false.
    bool shiftBackups(std::vector<BackupMove>& moves);
    void undoBackupShift(std::vector<BackupMove>& moves);
    // Deletes the oldest backup and says what moved.
    void commitBackupShift(const std::vector<BackupMove>& moves);
    // Backup numbers 1..maxBackupIndex present on disk, highest first.
    std::vector<int> existingBackups() const;

    // Reopens the live file if it is no longer the one at filePath.
    void followLiveFilePath();
    bool reopenLostLiveFile();
    bool openAgain();

    // Rollover steps.
    std::string freeNameBeside(const std::string& path) const;
    bool moveIntoFirstBackup(const std::string& aside, std::vector<BackupMove>& moves);
    bool backUpByRename(const std::string& aside);
    bool backUpByCopy(const std::string& aside);
    bool discardLiveFile(const std::string& aside);
    bool keepLiveFile(const std::string& firstBackup);
    // Says that the live file could be neither renamed nor emptied; false.
    bool sayLiveFileKept();
    // After the live file was emptied in place; false when its new
    // creation time could not be recorded.
    bool restartEmptiedLiveFile();
    bool replaceLiveFile();
    // Opens the live file for appending; stamps the creation time if the
    // open created the file.
    bool openStream();
    void closeStream();
    // Records the live file's creation time; kept in memory where the file
    // system refuses. False only when the file does not exist.
    bool stampCreationTime(long long seconds);
    // The manager's diagnostic log; a silent one once it is gone.
    LogMgrLog& diagnostics() const;

    std::unique_ptr<logmgr::platform::AppendFile> liveFile;
    pthread_mutex_t fileMutex;
    std::string directory;
    std::string filePath;
    int maxBackupIndex;

    // What it uses of its manager: the diagnostic log.
    std::shared_ptr<const logmgr::log::ServiceTie> service;
    // Creation time of the live file held here when the file system refused
    // to record it.
    bool creationTimeInMemory;
    long long creationTimeKept;
    bool refusalReported;
    // Creation time of the live file this appender opened (or the time of
    // its last failed rollover): the next rollover is measured from it.
    long long periodStart;
    // The clock read once for the line being written.
    long long lineTime;
    // The layout of lines, rendered once per second and severity.
    std::unique_ptr<logmgr::appenders::LineLayout> layout;
    // What writeLogs() renders lines into: its first batchSize bytes (its
    // size is the capacity kept), and where each line ends, until
    // writeBuffered() writes and empties them; under fileMutex. Kept
    // between batches, so that a steady stream reuses the same memory.
    std::string batchText;
    std::size_t batchSize;
    std::vector<std::size_t> batchLineEnds;
    // Whether the live file is to be compared with its path at the next
    // line: at the first line of each batch, and after a failed write.
    bool checkPathNext;
    // Set once the live file was found gone: reopening then also creates
    // the directory, as start-up does.
    bool liveFileLost;
    // The live file's handle for writeLineDirect (-1 while none is open),
    // and whether a batch is being written to it.
    std::atomic<std::intptr_t> directHandle;
    std::atomic<bool> writeUnderWay;
    std::atomic<std::uint64_t> linesDone;
    static constexpr std::size_t kMaxDirectLine = 2048;
};
