// The in-process logging calls: format on the caller's stack, build one
// record, push it; the queue thread does the writing.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>

#include "log/bounded_format.h"
#include "log/line_feed_rule.h"
#include "logmgr/api.h"
#include "logmgr/internal_log_obj.h"
#include "logmgr/log_mgr.h"
#include "logmgr/queue_mgr.h"
#include "logmgr/vocabulary.h"
#include "manager/in_process_binding.h"

namespace {

const unsigned int kDebugLevelCode = 1000;

// The queue of a manager that takes records now, or null. Read from the
// flags themselves: this is on every call's path.
QueueMgr* acceptingQueue(LogMgr* manager) {
    if (!manager || !manager->running.load()) return nullptr;
    QueueMgr* queue = manager->queueMgr;
    return (queue && queue->queueRunning.load()) ? queue : nullptr;
}

std::string formatText(const char* format, ...) LOGMGR_PRINTF(1, 2);
std::string formatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = logmgr::log::formatBounded(format, args);
    va_end(args);
    return text;
}

// A record whose text begins with the caller's file name, for outputs that
// name the code location (the journal's CODE_FILE and CODE_LINE).
void pushLocatedRecord(QueueMgr* queue, unsigned int level, unsigned int target, const char* file,
                       unsigned int line, std::string text) {
    InternalLogObj record(nsCLog::getTargetIntAsEnum(target), nsCLog::getLevelIntAsEnum(level),
                          std::move(text));
    record.hasCodeLocation = true;
    record.codeLine = line;
    // The composed text may have cut the name short.
    record.codeFileLength =
        static_cast<std::uint16_t>(std::min(std::strlen(file), record.message.size()));
    queue->push(std::move(record));
}

}  // namespace

void openLogAPI() { logmgr::manager::ManagerUse use(logmgr::manager::Binding::kAfresh); }

void shutdownLogAPI() {}

std::string getCurrentThresholdLevel() {
    logmgr::manager::ManagerUse use(logmgr::manager::Binding::kAsItStands);
    LogMgr* manager = use.manager();
    if (!manager || !manager->logMgrRunning() || !manager->queueMgr) return "UNKNOWN";
    return manager->queueMgr->returnlogThresholdLevel();
}

bool LogMgrFlush(unsigned int timeoutMillis) {
    logmgr::manager::ManagerUse use(logmgr::manager::Binding::kAsItStands);
    QueueMgr* queue = acceptingQueue(use.manager());
    const int millis = timeoutMillis > 3600000u ? 3600000 : static_cast<int>(timeoutMillis);
    return queue && queue->waitUntilWritten(millis);
}

void logMessage(unsigned int level, unsigned int target, const char* format, ...) {
    logmgr::manager::ManagerUse use(logmgr::manager::Binding::kIfUnbound);
    QueueMgr* queue = acceptingQueue(use.manager());
    if (!queue) return;
    char text[logmgr::log::kMaxFormattedLength + 1];
    va_list args;
    va_start(args, format);
    const std::size_t length = logmgr::log::formatBoundedInto(text, format, args);
    va_end(args);
    // Goes by the level code as passed: 100 converts to DEBUG too, but is not
    // the DEBUG code.
    logmgr::log::keepOnOneLine(level == kDebugLevelCode, text, length);
    queue->pushText(nsCLog::getTargetIntAsEnum(target), nsCLog::getLevelIntAsEnum(level), text,
                    length);
}

bool logText(unsigned int level, unsigned int target, const char* text, std::size_t length) {
    logmgr::manager::ManagerUse use(logmgr::manager::Binding::kIfUnbound);
    QueueMgr* queue = acceptingQueue(use.manager());
    if (!queue) return false;
    length = text ? strnlen(text, length) : 0;
    const bool isDebugCode = level == kDebugLevelCode;
    const nsCLog::eTarget where = nsCLog::getTargetIntAsEnum(target);
    const nsCLog::eSeverity severity = nsCLog::getLevelIntAsEnum(level);
    // A text of in-process size is changed on the stack, as logMessage's is.
    if (length <= static_cast<std::size_t>(logmgr::log::kMaxFormattedLength)) {
        char copy[logmgr::log::kMaxFormattedLength + 1];
        std::memcpy(copy, text, length);
        logmgr::log::applyLineFeedRule(isDebugCode, copy, length);
        queue->pushText(where, severity, copy, length);
        return true;
    }
    std::string copy(text, length);
    logmgr::log::applyLineFeedRule(isDebugCode, copy);
    queue->pushText(where, severity, copy.data(), copy.size());
    return true;
}

void logDebugMessage(const char* file, unsigned int line, unsigned int level, unsigned int target,
                     const char* format, ...) {
    logmgr::manager::ManagerUse use(logmgr::manager::Binding::kIfUnbound);
    QueueMgr* queue = acceptingQueue(use.manager());
    if (!queue) return;
    va_list args;
    va_start(args, format);
    std::string message = logmgr::log::formatBounded(format, args);
    va_end(args);
    if (!file) file = "";
    // Composed under the same bound: cut, never overflowed.
    std::string composed =
        formatText("%s | %d | %s", file, static_cast<int>(line), message.c_str());
    pushLocatedRecord(queue, level, target, file, line, std::move(composed));
}
