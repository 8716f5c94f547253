#include "logmgr/file_log_appender.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "appenders/crash_line.h"
#include "appenders/line_layout.h"
#include "log/diagnostic_tags.h"
#include "log/mutex_hold.h"
#include "log/service_link.h"
#include "logmgr/log_mgr_log.h"
#include "platform/crash_signals.h"
#include "platform/file_system.h"

namespace platform = logmgr::platform;
using logmgr::log::MutexHold;

std::atomic<long long> FileLogAppender::startTime{0};
const long long FileLogAppender::ROLLOVER_PERIOD;

namespace {

// Ends the line that starts at `start` as a text file does on this system:
// where a line ends in "\r\n", every line feed inside it is written so too.
void endTextLine(std::string& buffer, std::size_t start) {
    const char* lineEnd = logmgr::platform::kLineEnd;
    if (lineEnd[0] == '\n' && lineEnd[1] == '\0') {
        buffer.push_back('\n');
        return;
    }
    const std::size_t size = std::strlen(lineEnd);
    for (std::size_t at = buffer.find('\n', start); at != std::string::npos;
         at = buffer.find('\n', at + size))
        buffer.replace(at, 1, lineEnd, size);
    buffer.append(lineEnd, size);
}

// A very large batch leaves in writes of about this size, so that the
// buffer it is rendered into stays small.
const std::size_t kMaxWriteBytes = 256 * 1024;

std::string backupPath(const std::string& filePath, int index) {
    return filePath + "." + std::to_string(index);
}

// The directory part of a path: up to its last separator ("." for none). A
// file name may itself hold a directory part.
std::string directoryOf(const std::string& path) {
    std::string::size_type at = path.rfind(platform::kPathSeparator);
    return at == std::string::npos ? std::string(".") : path.substr(0, at);
}

std::string nameOf(const std::string& path) {
    std::string::size_type at = path.rfind(platform::kPathSeparator);
    return at == std::string::npos ? path : path.substr(at + 1);
}

// The number N of a backup suffix as the appender writes it: decimal, no
// sign, no leading zero, 1..highest.
bool parseBackupNumber(const std::string& suffix, int highest, int& number) {
    if (suffix.empty() || suffix.size() > 10 || suffix[0] == '0') return false;
    long long value = 0;
    for (char c : suffix) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > highest) return false;
    number = static_cast<int>(value);
    return true;
}

}  // namespace

FileLogAppender::FileLogAppender(std::shared_ptr<const logmgr::log::ServiceTie> link,
                                 std::string source, std::string dir, std::string fileName,
                                 int maxBackupIndex, std::string pattern, ClockFn clockFn)
    : CLogAppender(std::move(source), std::move(pattern)),
      liveFile(new platform::AppendFile()),
      directory(dir),
      filePath(platform::joinPath(dir, fileName)),
      maxBackupIndex(maxBackupIndex),
      service(std::move(link)),
      creationTimeInMemory(false),
      creationTimeKept(0),
      refusalReported(false),
      periodStart(0),
      lineTime(0),
      layout(new logmgr::appenders::LineLayout()),
      batchSize(0),
      checkPathNext(false),
      liveFileLost(false),
      directHandle(-1),
      writeUnderWay(false),
      linesDone(0) {
    setClock(clockFn);
    pthread_mutex_init(&fileMutex, nullptr);
    diagnostics().debug("FileLogAppender() - Pointer Initialization Successful");
    if (!openStream()) {
        diagnostics().error("FileLogAppender(): %s could not be created", filePath.c_str());
    }
    // From this instance's own file: a file left by an earlier run, or made
    // afresh, has nothing to do with another instance's period.
    setStartTime();
}

FileLogAppender::~FileLogAppender() {
    if (liveFile->isOpen()) {
        MutexHold hold(fileMutex);
        liveFile->close();
    }
    pthread_mutex_destroy(&fileMutex);
}

bool FileLogAppender::writeLog(nsCLog::eSeverity severity, std::string message) {
    std::vector<PendingLine> one{PendingLine{severity, &message, false}};
    writeLogs(one);
    return one.front().written;
}

void FileLogAppender::writeLogs(std::vector<PendingLine>& lines) {
    MutexHold hold(fileMutex);
    // The path is looked at once per batch (one queue-thread turn): a file
    // removed from outside takes no line written after the removal.
    checkPathNext = true;
    // The pattern and the source are looked at once per batch too.
    layout->follow(*this);
    const bool plainLineEnd = platform::kLineEnd[0] == '\n' && platform::kLineEnd[1] == '\0';
    std::size_t first = 0;  // the first line in batchText
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // One reading of the clock decides everything about this line.
        lineTime = now();
        if (batchSize >= kMaxWriteBytes) writeBuffered(lines, first);
        if (fileMayChange()) {
            // Whatever is buffered belongs to the file held now.
            writeBuffered(lines, first);
            if (!prepareForLine(lines[i])) {
                lines[i].written = false;
                linesDone.store(linesDone.load(std::memory_order_relaxed) + 1,
                                std::memory_order_release);
                first = i + 1;
                continue;
            }
        }
        const std::size_t lineStart = batchSize;
        batchSize = layout->append(*this, lines[i].severity, lines[i].text, lines[i].length,
                                   lineTime, '\n', batchText, batchSize);
        if (!plainLineEnd) endSystemTextLine(lineStart);
        batchLineEnds.push_back(batchSize);
    }
    writeBuffered(lines, first);
}

// The line from `start` to batchSize ends in a line feed that stands for the
// line end: written as a text file on this system ends a line.
void FileLogAppender::endSystemTextLine(std::size_t start) {
    std::string line(batchText, start, batchSize - 1 - start);
    endTextLine(line, 0);
    if (batchText.size() < start + line.size()) batchText.resize(start + line.size());
    line.copy(&batchText[start], line.size());
    batchSize = start + line.size();
}

bool FileLogAppender::fileMayChange() {
    return rolloverDue() || !liveFile->isOpen() || pathCheckDue();
}

bool FileLogAppender::prepareForLine(const PendingLine& line) {
    if (rolloverDue()) {
        if (rollover()) {
            setStartTime();
        } else {
            // Try again a full period from now rather than on every line.
            restartPeriodAt(lineTime);
            diagnostics().warn(LOGMGR_TAG_FILE_WRITE ": deletion during rollover failed for MSG=%s",
                               std::string(line.text, line.length).c_str());
        }
    }
    followLiveFilePath();
    if (!liveFile->isOpen() && !openAgain()) {
        diagnostics().error(LOGMGR_TAG_FILE_WRITE ": %s could NOT be created", filePath.c_str());
        return false;
    }
    return true;
}

void FileLogAppender::writeBuffered(std::vector<PendingLine>& lines, std::size_t& first) {
    if (batchLineEnds.empty()) return;
    writeUnderWay.store(true, std::memory_order_relaxed);
    const std::size_t written = liveFile->append(batchText.data(), batchSize);
    // Counted before the write is said to be over: an end in between leaves
    // it "under way", to be told from the file.
    linesDone.store(linesDone.load(std::memory_order_relaxed) + batchLineEnds.size(),
                    std::memory_order_release);
    writeUnderWay.store(false, std::memory_order_release);
    std::size_t whole = 0;
    while (whole < batchLineEnds.size() && batchLineEnds[whole] <= written) ++whole;
    for (std::size_t k = 0; k < batchLineEnds.size(); ++k) lines[first + k].written = k < whole;
    if (whole < batchLineEnds.size()) {
        // The rest is lost (disk full, say); take back the part of a line
        // that reached the file, so that the next line does not start glued
        // to a fragment.
        const std::size_t fragment = written - (whole == 0 ? 0 : batchLineEnds[whole - 1]);
        if (fragment > 0) liveFile->shrink(fragment);
        // The file may have gone away underneath: look at the next line.
        checkPathNext = true;
    }
    first += batchLineEnds.size();
    batchSize = 0;
    batchLineEnds.clear();
}

// now > periodStart + period, arranged so that a recorded creation time near
// the end of the range cannot overflow.
bool FileLogAppender::rolloverDue() { return lineTime - ROLLOVER_PERIOD > periodStart; }

// One stat of the path per batch, not one per line; and at the line after a
// failed write.
bool FileLogAppender::pathCheckDue() const { return checkPathNext; }

void FileLogAppender::followLiveFilePath() {
    if (!liveFile->isOpen() || !pathCheckDue()) return;
    checkPathNext = false;
    if (liveFile->isAt(filePath)) return;
    diagnostics().warn("FileLogAppender::writeLog(): %s was removed or replaced; reopening it",
                       filePath.c_str());
    closeStream();
    liveFileLost = true;
}

// Opens the live file found closed. Appending: whatever the file holds by
// now has not been backed up. The next rollover is measured from the file
// actually opened.
bool FileLogAppender::openAgain() {
    if (liveFileLost && !platform::fileExists(directory)) platform::makeDirectory(directory);
    const bool existed = platform::fileExists(filePath);
    if (!openStream()) return false;
    if (liveFileLost) {
        liveFileLost = false;
        // A file someone else put there: its own creation time counts.
        if (existed) creationTimeInMemory = false;
    }
    setStartTime();
    return true;
}

void FileLogAppender::mutexLock() { pthread_mutex_lock(&fileMutex); }

void FileLogAppender::mutexUnlock() { pthread_mutex_unlock(&fileMutex); }

void FileLogAppender::setStartTime() {
    long long current = now();
    long long created = 0;
    bool exists = platform::fileExists(filePath);
    if (exists && creationTimeInMemory)
        restartPeriodAt(creationTimeKept);
    else if (platform::readCreationTime(filePath, created))
        restartPeriodAt(created);
    else
        restartPeriodAt(current);
}

void FileLogAppender::restartPeriodAt(long long seconds) {
    periodStart = seconds;
    startTime.store(seconds);
}

bool FileLogAppender::rollover() {
    // Nothing to keep: the next line makes the file anew.
    if (!platform::fileExists(filePath)) return replaceLiveFile();
    // The live file leaves its name before anything is deleted: the name is
    // free for the new live file whoever still reads the old one, and no
    // line is at risk while the backups move.
    const std::string aside = freeNameBeside(filePath + ".rolling");
    if (maxBackupIndex <= 0) return discardLiveFile(aside);
    if (platform::renameNoReplace(filePath, aside)) return backUpByRename(aside);
    return backUpByCopy(aside);
}

// A name that nothing holds: one left by an earlier rollover (still held,
// "delete pending" on Windows) is never reused.
std::string FileLogAppender::freeNameBeside(const std::string& path) const {
    std::string name = path;
    for (int n = 2; platform::fileExists(name); ++n) name = path + std::to_string(n);
    return name;
}

bool FileLogAppender::backUpByRename(const std::string& aside) {
    const std::string firstBackup = backupPath(filePath, 1);
    std::vector<BackupMove> moves;
    if (!moveIntoFirstBackup(aside, moves)) {
        if (!platform::renameNoReplace(aside, filePath))
            diagnostics().error("FileLogAppender::rollover(): %s could not be renamed back to %s",
                                aside.c_str(), filePath.c_str());
        return keepLiveFile(firstBackup);
    }
    commitBackupShift(moves);
    diagnostics().debug("FileLogAppender::rollover(): Renamed %s to %s", filePath.c_str(),
                        firstBackup.c_str());
    return replaceLiveFile();
}

// Shifts the backups up one number and moves `aside` to backup 1; on a
// failure everything is back where it was.
bool FileLogAppender::moveIntoFirstBackup(const std::string& aside,
                                          std::vector<BackupMove>& moves) {
    if (!shiftBackups(moves)) return false;
    if (platform::renameNoReplace(aside, backupPath(filePath, 1))) return true;
    undoBackupShift(moves);
    return false;
}

// No rename is possible (on Windows, a reader holds the file without sharing
// deletion): the lines are copied into the first backup and the live file is
// emptied in place, so that none is lost or kept twice. A file that cannot
// be emptied is not copied at all.
bool FileLogAppender::backUpByCopy(const std::string& aside) {
    const std::string firstBackup = backupPath(filePath, 1);
    if (!liveFile->isOpen() || !liveFile->shrink(0)) return sayLiveFileKept();
    if (!platform::copyFile(filePath, aside)) {
        diagnostics().error("FileLogAppender::rollover(): Copy FAILED %s to %s", filePath.c_str(),
                            firstBackup.c_str());
        return false;
    }
    std::vector<BackupMove> moves;
    if (!moveIntoFirstBackup(aside, moves)) {
        platform::removeFile(aside);
        return keepLiveFile(firstBackup);
    }
    if (!liveFile->truncate()) {
        // Every line of the copy is still in the live file.
        platform::removeFile(firstBackup);
        undoBackupShift(moves);
        return sayLiveFileKept();
    }
    commitBackupShift(moves);
    diagnostics().debug("FileLogAppender::rollover(): Copied %s to %s", filePath.c_str(),
                        firstBackup.c_str());
    return restartEmptiedLiveFile();
}

// No backups are kept: the old lines are deleted under the name they were
// moved to, or, where no rename is possible, emptied in place.
bool FileLogAppender::discardLiveFile(const std::string& aside) {
    diagnostics().debug("FileLogAppender::rollover(): maxBackupIndex=0, closing and re-opening %s ",
                        filePath.c_str());
    if (platform::renameNoReplace(filePath, aside)) {
        closeStream();
        platform::removeFile(aside);
        std::string command = "del \"" + aside + "\" >nul 2>&1";
        diagnostics().debug(LOGMGR_TAG_ROLLOVER ": Delete - %s", command.c_str());
        return replaceLiveFile();
    }
    if (!liveFile->isOpen() || !liveFile->truncate()) {
        return sayLiveFileKept();
    }
    return restartEmptiedLiveFile();
}

bool FileLogAppender::sayLiveFileKept() {
    diagnostics().error(
        "FileLogAppender::rollover(): %s can be neither renamed nor emptied; it is kept",
        filePath.c_str());
    return false;
}

// The emptied live file starts a new period from now.
bool FileLogAppender::restartEmptiedLiveFile() {
    diagnostics().debug("FileLogAppender::rollover(): Emptied %s in place", filePath.c_str());
    if (!stampCreationTime(now())) {
        diagnostics().error(LOGMGR_TAG_ROLLOVER ": FAILED to update FILE Creation Time");
        return false;
    }
    return true;
}

// Where a rollover that cannot complete ends (see rollover()).
bool FileLogAppender::keepLiveFile(const std::string& firstBackup) {
    diagnostics().error("FileLogAppender::rollover(): %s is kept: %s could not be made free",
                        filePath.c_str(), firstBackup.c_str());
    if (!liveFile->isAt(filePath) && !openStream()) {
        diagnostics().warn(LOGMGR_TAG_ROLLOVER ": %s could NOT be created", filePath.c_str());
    }
    return false;
}

// Creates the new live file and records its creation time, from which the
// next rollover is measured.
bool FileLogAppender::replaceLiveFile() {
    bool result = true;
    closeStream();
    platform::createEmptyFile(filePath);
    if (!stampCreationTime(now())) {
        diagnostics().error(LOGMGR_TAG_ROLLOVER ": FAILED to update FILE Creation Time");
        result = false;
    }
    // Appending to the file just created empty: every write goes to its end,
    // also after a failed line has been cut off again.
    if (!openStream()) {
        diagnostics().warn(LOGMGR_TAG_ROLLOVER ": %s could NOT be created", filePath.c_str());
    }
    return result;
}

// Only the backups on disk are touched, so the cost follows the files
// present, not maxBackupIndex. A backup is never replaced: a name still
// taken stops the shift.
bool FileLogAppender::shiftBackups(std::vector<BackupMove>& moves) {
    for (int n : existingBackups()) {
        BackupMove move{backupPath(filePath, n), std::string()};
        move.to = n == maxBackupIndex ? freeNameBeside(move.from + ".deleting")
                                      : backupPath(filePath, n + 1);
        if (!platform::renameNoReplace(move.from, move.to)) {
            diagnostics().warn(LOGMGR_TAG_BACKUP_SHIFT
                               ": %s could not be moved; every backup stays "
                               "where it was",
                               move.from.c_str());
            undoBackupShift(moves);
            return false;
        }
        moves.push_back(move);
    }
    return true;
}

void FileLogAppender::undoBackupShift(std::vector<BackupMove>& moves) {
    for (auto move = moves.rbegin(); move != moves.rend(); ++move)
        platform::renameNoReplace(move->to, move->from);
    moves.clear();
}

void FileLogAppender::commitBackupShift(const std::vector<BackupMove>& moves) {
    const std::string oldest = backupPath(filePath, maxBackupIndex);
    for (const BackupMove& move : moves) {
        if (move.from != oldest)
            diagnostics().debug(LOGMGR_TAG_BACKUP_SHIFT ": Renamed %s to %s", move.from.c_str(),
                                move.to.c_str());
        else if (platform::removeFile(move.to))
            diagnostics().debug(LOGMGR_TAG_BACKUP_SHIFT ": Deleted OLDEST file %s",
                                move.from.c_str());
        else
            diagnostics().warn(LOGMGR_TAG_BACKUP_SHIFT
                               ": could not delete OLDEST file %s, left as %s",
                               move.from.c_str(), move.to.c_str());
    }
}

std::vector<int> FileLogAppender::existingBackups() const {
    std::vector<int> numbers;
    std::vector<std::string> names;
    if (platform::listDirectory(directoryOf(filePath), names)) {
        const std::string prefix = nameOf(filePath) + ".";
        for (const std::string& name : names) {
            int number = 0;
            if (name.compare(0, prefix.size(), prefix) == 0 &&
                parseBackupNumber(name.substr(prefix.size()), maxBackupIndex, number))
                numbers.push_back(number);
        }
    } else {
        // An unreadable directory: the unbroken run from .1 up.
        for (int n = 1; n <= maxBackupIndex && platform::fileExists(backupPath(filePath, n)); ++n)
            numbers.push_back(n);
    }
    std::sort(numbers.begin(), numbers.end(), std::greater<int>());
    return numbers;
}

bool FileLogAppender::openStream() {
    bool existed = platform::fileExists(filePath);
    if (!liveFile->open(filePath)) return false;
    directHandle.store(liveFile->nativeHandle());
    if (!existed) stampCreationTime(now());
    return true;
}

void FileLogAppender::closeStream() {
    directHandle.store(-1);
    liveFile->close();
}

// One write when the line fits the buffer; a longer message goes between
// the two parts of the line in a write of its own.
bool FileLogAppender::writeLineDirect(nsCLog::eSeverity severity, const char* message,
                                      std::size_t size, long long localSeconds) {
    const std::intptr_t handle = directHandle.load();
    if (handle < 0 || writeUnderWay.load()) return false;
    char line[kMaxDirectLine];
    std::size_t messageAt = 0;
    std::size_t length = logmgr::appenders::renderCrashLine(
        *this, severity, "", localSeconds, platform::kLineEnd, line, sizeof line, &messageAt);
    if (length + size <= sizeof line) {
        std::memmove(line + messageAt + size, line + messageAt, length - messageAt);
        std::memcpy(line + messageAt, message, size);
        return platform::appendDirect(handle, line, length + size);
    }
    return platform::appendDirect(handle, line, messageAt) &&
           platform::appendDirect(handle, message, size) &&
           platform::appendDirect(handle, line + messageAt, length - messageAt);
}

void FileLogAppender::noteWriterEnded() {
    if (!writeUnderWay.load()) return;
    writeUnderWay.store(false);
    // The lines of the interrupted write that reached the file whole.
    const long long landed = liveFile->landedOfLastAppend();
    if (landed < 0) return;
    std::uint64_t whole = 0;
    while (whole < batchLineEnds.size() &&
           batchLineEnds[whole] <= static_cast<unsigned long long>(landed))
        ++whole;
    linesDone.store(linesDone.load() + whole);
}

bool FileLogAppender::writeFrameDirect(nsCLog::eSeverity severity, const char* label, void* frame,
                                       long long localSeconds) {
    const std::intptr_t handle = directHandle.load();
    if (handle < 0 || writeUnderWay.load()) return false;
    char line[kMaxDirectLine];
    const std::size_t size = logmgr::appenders::renderCrashLine(
        *this, severity, label, localSeconds, "", line, sizeof line);
    if (!platform::appendDirect(handle, line, size)) return false;
    platform::appendFrameDirect(handle, frame);
    return true;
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
        diagnostics().warn(
            "FileLogAppender::stampCreationTime(): the file system does not keep the "
            "creation time of %s; it is kept in memory",
            filePath.c_str());
    }
    return true;
}

LogMgrLog& FileLogAppender::diagnostics() const { return logmgr::log::diagnosticsOf(service); }
