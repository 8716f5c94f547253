#include "logmgr/file_log_appender.h"

#include <string>
#include <utility>

#include "logmgr/log_mgr.h"
#include "platform/file_system.h"

namespace platform = logmgr::platform;

std::atomic<long long> FileLogAppender::startTime{0};
const long long FileLogAppender::ROLLOVER_PERIOD;

namespace {

class MutexHold {
public:
    explicit MutexHold(pthread_mutex_t& mutex) : mutex(mutex) { pthread_mutex_lock(&mutex); }
    ~MutexHold() { pthread_mutex_unlock(&mutex); }
    MutexHold(const MutexHold&) = delete;
    MutexHold& operator=(const MutexHold&) = delete;

private:
    pthread_mutex_t& mutex;
};

std::string backupPath(const std::string& filePath, int index) {
    return filePath + "." + std::to_string(index);
}

const std::ios::openmode kAppend = std::ios::out | std::ios::app;

}  // namespace

FileLogAppender::FileLogAppender(std::string source, std::string dir, std::string fileName,
                                 int maxBackupIndex, std::string pattern, ClockFn clockFn)
    : CLogAppender(std::move(source), std::move(pattern)),
      logStream(),
      filePath(platform::joinPath(dir, fileName)),
      maxBackupIndex(maxBackupIndex),
      logMgr(currentLogMgr.load()),
      creationTimeInMemory(false),
      creationTimeKept(0),
      refusalReported(false) {
    setClock(clockFn);
    pthread_mutex_init(&fileMutex, nullptr);
    if (LogMgrLog* log = diagnostics())
        log->debug("FileLogAppender() - Pointer Initialization Successful");
    if (!openStream(kAppend)) {
        if (LogMgrLog* log = diagnostics())
            log->error("FileLogAppender(): %s could not be created", filePath.c_str());
    }
    if (startTime.load() == 0) setStartTime();
}

FileLogAppender::~FileLogAppender() {
    if (logStream.is_open()) {
        MutexHold hold(fileMutex);
        logStream.close();
    }
    pthread_mutex_destroy(&fileMutex);
}

bool FileLogAppender::writeLog(nsCLog::eSeverity severity, std::string message) {
    MutexHold hold(fileMutex);
    // now > startTime + period, arranged so that a recorded creation time
    // near the end of the range cannot overflow.
    if (now() - ROLLOVER_PERIOD > startTime.load()) {
        if (rollover()) {
            setStartTime();
        } else {
            // Try again a full period from now rather than on every line.
            startTime.store(now());
            if (LogMgrLog* log = diagnostics())
                log->warn("FileAppender::writeLog(): deletion during rollover failed for MSG=%s",
                          message.c_str());
        }
    }
    // Reopening appends: whatever the file still holds has not been backed up.
    if (!logStream.is_open() && !openStream(kAppend)) {
        if (LogMgrLog* log = diagnostics())
            log->error("FileAppender::writeLog(): %s could NOT be created", filePath.c_str());
        return false;
    }
    std::string line;
    if (!formatMessage(severity, std::move(message), line)) return false;
    line.push_back('\n');
    // The stream is unbuffered: this is the write to the file, and its count
    // says how much of the line got there.
    const std::streamsize size = static_cast<std::streamsize>(line.size());
    const std::streamsize written = logStream.rdbuf()->sputn(line.data(), size);
    if (written == size) return true;
    // The line is lost (disk full, say); take back the part that reached the
    // file, so that the next line does not start glued to a fragment.
    if (written > 0) platform::shrinkFile(filePath, written);
    return false;
}

void FileLogAppender::mutexLock() { pthread_mutex_lock(&fileMutex); }

void FileLogAppender::mutexUnlock() { pthread_mutex_unlock(&fileMutex); }

void FileLogAppender::setStartTime() {
    long long current = now();
    long long created = 0;
    bool exists = platform::fileExists(filePath);
    if (exists && creationTimeInMemory)
        startTime.store(creationTimeKept);
    else if (platform::readCreationTime(filePath, created))
        startTime.store(created);
    else
        startTime.store(current);
}

bool FileLogAppender::rollover() {
    if (maxBackupIndex > 0) {
        closeStream();
        if (!backUpLiveFile()) return keepLiveFileAfterFailedCopy();
    } else {
        if (LogMgrLog* log = diagnostics())
            log->debug("FileLogAppender::rollover(): maxBackupIndex=0, closing and re-opening %s ",
                       filePath.c_str());
        closeStream();
    }

    // The file is removed directly; the diagnostic still names the quiet
    // delete command that this step stands for.
    std::string command = "del \"" + filePath + "\" >nul 2>&1";
    platform::removeFile(filePath);
    if (LogMgrLog* log = diagnostics())
        log->debug("FileAppender::rollover(): Delete - %s", command.c_str());

    bool result;
    if (platform::fileExists(filePath)) {
        openStream(kAppend);
        if (LogMgrLog* log = diagnostics())
            log->warn("FileAppender::rollover(): Deletion FAILED, file still exists");
        result = false;
    } else {
        result = replaceLiveFile();
    }
    if (!logStream.is_open()) {
        if (LogMgrLog* log = diagnostics())
            log->warn("FileAppender::rollover(): %s could NOT be created", filePath.c_str());
    }
    return result;
}

// Copies the live file to the first backup. The copy is made under a
// staging name first and the backups are shifted only once it exists, so a
// copy that fails (a full disk, say) leaves every backup where it was.
bool FileLogAppender::backUpLiveFile() {
    std::string firstBackup = backupPath(filePath, 1);
    std::string staged = firstBackup + ".new";
    bool copied = platform::copyFile(filePath, staged);
    if (copied) {
        rolloverFiles();
        copied = platform::renameFile(staged, firstBackup);
        if (!copied) platform::removeFile(staged);
    }
    if (!copied) {
        if (LogMgrLog* log = diagnostics())
            log->error("FileLogAppender::rollover(): Copy FAILED %s to %s", filePath.c_str(),
                       firstBackup.c_str());
        return false;
    }
    if (LogMgrLog* log = diagnostics())
        log->debug("FileLogAppender::rollover(): Copied %s to %s", filePath.c_str(),
                   firstBackup.c_str());
    return true;
}

// Deleting the live file now would lose lines that exist nowhere else, so it
// stays and takes the next lines; the rollover counts as failed.
bool FileLogAppender::keepLiveFileAfterFailedCopy() {
    if (!openStream(kAppend)) {
        if (LogMgrLog* log = diagnostics())
            log->warn("FileAppender::rollover(): %s could NOT be created", filePath.c_str());
    }
    return false;
}

// Creates the new live file and records its creation time, from which the
// next rollover is measured.
bool FileLogAppender::replaceLiveFile() {
    bool result = true;
    platform::createEmptyFile(filePath);
    if (!stampCreationTime(now())) {
        if (LogMgrLog* log = diagnostics())
            log->error("FileAppender::rollover(): FAILED to update FILE Creation Time");
        result = false;
    }
    // Appending to the file just created empty: every write goes to its end,
    // also after a failed line has been cut off again.
    openStream(kAppend);
    return result;
}

void FileLogAppender::rolloverFiles() {
    std::string oldest = backupPath(filePath, maxBackupIndex);
    if (platform::removeFile(oldest)) {
        if (LogMgrLog* log = diagnostics())
            log->debug("FileLogAppender::rolloverFiles(): Deleted OLDEST file %s", oldest.c_str());
    }
    for (int i = maxBackupIndex - 1; i >= 1; --i) {
        std::string from = backupPath(filePath, i);
        std::string to = backupPath(filePath, i + 1);
        if (platform::renameFile(from, to)) {
            if (LogMgrLog* log = diagnostics())
                log->debug("FileLogAppender::rolloverFiles(): Renamed %s to %s", from.c_str(),
                           to.c_str());
        }
    }
}

bool FileLogAppender::openStream(std::ios::openmode mode) {
    bool existed = platform::fileExists(filePath);
    // Unbuffered: each line leaves in one write and nothing of a failed
    // write lingers in a buffer.
    logStream.rdbuf()->pubsetbuf(nullptr, 0);
    logStream.open(filePath, mode);
    if (!logStream.is_open()) return false;
    logStream.setf(std::ios::unitbuf);
    if (!existed) stampCreationTime(now());
    return true;
}

void FileLogAppender::closeStream() {
    logStream.close();
    logStream.clear();
}

bool FileLogAppender::stampCreationTime(long long seconds) {
    if (platform::writeCreationTime(filePath, seconds)) {
        creationTimeInMemory = false;
        return true;
    }
    if (!platform::fileExists(filePath)) return false;
    creationTimeInMemory = true;
    creationTimeKept = seconds;
    if (!refusalReported) {
        refusalReported = true;
        if (LogMgrLog* log = diagnostics())
            log->warn("FileLogAppender::stampCreationTime(): %s keeps no extended attributes; "
                      "its creation time is kept in memory",
                      filePath.c_str());
    }
    return true;
}

LogMgrLog* FileLogAppender::diagnostics() const { return logMgr ? &logMgr->logMgrLog : nullptr; }
