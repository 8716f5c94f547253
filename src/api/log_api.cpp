// The in-process logging calls: format on the caller's stack, build one
// record, push it; the queue thread does the writing.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "manager/in_process_binding.h"
#include "logmgr/api.h"
#include "logmgr/internal_log_obj.h"
#include "logmgr/log_mgr.h"
#include "logmgr/queue_mgr.h"
#include "logmgr/vocabulary.h"

namespace {

const int kTextBufferSize = 1024;  // at most 1023 characters and a zero
const unsigned int kDebugLevelCode = 1000;

// The queue of a manager that takes records now, or null.
QueueMgr* acceptingQueue(LogMgr* manager) {
    if (!manager || !manager->logMgrRunning()) return nullptr;
    QueueMgr* queue = manager->queueMgr;
    return (queue && queue->queueMgrRunning()) ? queue : nullptr;
}

std::string formatText(const char* format, va_list args) {
    char text[kTextBufferSize];
    int n = std::vsnprintf(text, sizeof text, format ? format : "", args);
    if (n < 0) n = 0;
    if (n > kTextBufferSize - 1) n = kTextBufferSize - 1;
    return std::string(text, static_cast<size_t>(n));
}

std::string formatBounded(const char* format, ...) LOGMGR_PRINTF(1, 2);
std::string formatBounded(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formatText(format, args);
    va_end(args);
    return text;
}

// The DEBUG code keeps all but the last line feed; every other code turns
// each line feed into a blank, so the record stays on one line.
void replaceLineFeeds(std::string& text, unsigned int level) {
    if (level == kDebugLevelCode) {
        std::string::size_type last = text.rfind('\n');
        if (last != std::string::npos) text[last] = ' ';
        return;
    }
    for (char& c : text)
        if (c == '\n') c = ' ';
}

void pushRecord(QueueMgr* queue, unsigned int level, unsigned int target, std::string text) {
    queue->push(InternalLogObj(nsCLog::getTargetIntAsEnum(target),
                               nsCLog::getLevelIntAsEnum(level), std::move(text)));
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

void logMessage(unsigned int level, unsigned int target, const char* format, ...) {
    logmgr::manager::ManagerUse use(logmgr::manager::Binding::kIfUnbound);
    QueueMgr* queue = acceptingQueue(use.manager());
    if (!queue) return;
    va_list args;
    va_start(args, format);
    std::string text = formatText(format, args);
    va_end(args);
    replaceLineFeeds(text, level);
    pushRecord(queue, level, target, std::move(text));
}

void logDebugMessage(const char* file, unsigned int line, unsigned int level,
                     unsigned int target, const char* format, ...) {
    logmgr::manager::ManagerUse use(logmgr::manager::Binding::kIfUnbound);
    QueueMgr* queue = acceptingQueue(use.manager());
    if (!queue) return;
    va_list args;
    va_start(args, format);
    std::string message = formatText(format, args);
    va_end(args);
    // Composed in a second buffer of the same size: cut, never overflowed.
    std::string composed = formatBounded("%s | %d | %s", file ? file : "",
                                         static_cast<int>(line), message.c_str());
    pushRecord(queue, level, target, std::move(composed));
}
