#include "logmgr/log_appender.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <utility>

#include "log/vocabulary_names.h"
#include "platform/clock.h"

namespace {

const char kDefaultPattern[] = "%d %t| %s | %e | %m";
const char kDefaultSource[] = "Zephra";
// Severity names are padded to one width, so the columns after them align.
const std::size_t kSeverityWidth = 7;
const char kUnknownSeverity[] = "UNKNOWN";

long long systemClock() { return logmgr::platform::calendarSeconds(); }

// The rendered date and time of the last second this thread formatted:
// converting to local time once per second instead of once per line.
struct RenderedSecond {
    bool valid = false;
    long long seconds = 0;
    std::string date;
    std::string time;
};

std::string paddedSeverityName(nsCLog::eSeverity severity) {
    const char* name = nsCLog::severityName(severity);
    std::string padded = name ? name : kUnknownSeverity;
    if (padded.size() < kSeverityWidth) padded.append(kSeverityWidth - padded.size(), ' ');
    return padded;
}

// Replaces the first occurrence of the two-character token, if any.
void replaceOnce(std::string& line, const char* token, const std::string& text) {
    std::string::size_type at = line.find(token, 0, 2);
    if (at != std::string::npos) line.replace(at, 2, text);
}

// The layout rule, one token after the other, each at its first occurrence.
void renderByReplacing(const std::string& pattern, const std::string& date, const std::string& time,
                       const char* severity, const std::string& source, const std::string& message,
                       std::string& line) {
    line = pattern;
    replaceOnce(line, "%d", date);
    replaceOnce(line, "%t", time);
    replaceOnce(line, "%e", severity);
    replaceOnce(line, "%s", source);
    replaceOnce(line, "%m", message);
}

// Bytes that stand for the substituted texts in a compiled pattern; none can
// be part of a token.
enum Slot : char { SLOT_DATE = 1, SLOT_TIME, SLOT_SEVERITY, SLOT_SOURCE, SLOT_MESSAGE };

// A pattern rendered once with one byte per substituted text, so that each
// line is a single pass of appends instead of five searches and
// replacements. Used only where that pass gives the very same line: the
// source adds no token of its own ('%' in it, or an 'm' after a '%'), and
// the pattern has no byte of its own that reads as a slot.
struct CompiledPattern {
    std::string pattern;
    std::string source;
    bool usable = false;
    std::string slots;
};

bool introducesToken(const std::string& source) {
    return source.find('%') != std::string::npos || (!source.empty() && source[0] == 'm');
}

bool hasSlotBytes(const std::string& pattern) {
    for (char c : pattern)
        if (c >= SLOT_DATE && c <= SLOT_MESSAGE) return true;
    return false;
}

// Each thread's caches live on the heap behind a plain pointer and are freed
// by a thread-specific key's destructor when the thread ends. A thread_local
// object with a destructor of its own would be destroyed after its storage
// is freed on mingw-w64 (emulated TLS), corrupting the heap at thread exit.
struct ThreadCaches {
    RenderedSecond second;
    CompiledPattern layout;
};

void freeThreadCaches(void* caches) { delete static_cast<ThreadCaches*>(caches); }

// The key is deleted when the library is unloaded (or the process ends), so
// that a thread that ends later never calls into the library's unmapped
// code; caches made after that are not freed. It is made when the library
// is loaded, not at a thread's first line: deleted at the process's end
// only after the service that a host left running has been stopped there
// (its stop is registered later, at LogMgrInit), so that the queue
// thread's caches are still freed when it ends.
class CachesKey {
public:
    CachesKey() : created(pthread_key_create(&key, freeThreadCaches) == 0) {}
    ~CachesKey() {
        if (created.exchange(false)) pthread_key_delete(key);
    }
    void keep(ThreadCaches* caches) {
        if (created.load()) pthread_setspecific(key, caches);
    }

private:
    pthread_key_t key;
    std::atomic<bool> created;
};

CachesKey cachesKey;

ThreadCaches& threadCaches() {
    thread_local ThreadCaches* caches = nullptr;
    if (caches == nullptr) {
        caches = new ThreadCaches();
        cachesKey.keep(caches);
    }
    return *caches;
}

const RenderedSecond& renderSecond(long long seconds) {
    RenderedSecond& cache = threadCaches().second;
    if (cache.valid && cache.seconds == seconds) return cache;
    std::tm local{};
    logmgr::platform::toLocalTime(seconds, local);
    char date[32];
    char time[32];
    std::snprintf(date, sizeof date, "%3s %02d %04d", nsCLog::monthAbbreviation(local.tm_mon),
                  local.tm_mday, local.tm_year + 1900);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    cache.date = date;
    cache.time = time;
    cache.seconds = seconds;
    cache.valid = true;
    return cache;
}

const CompiledPattern& compiled(const std::string& pattern, const std::string& source) {
    CompiledPattern& cache = threadCaches().layout;
    if (cache.usable && cache.pattern == pattern && cache.source == source) return cache;
    cache.pattern = pattern;
    cache.source = source;
    cache.usable = !introducesToken(source) && !hasSlotBytes(pattern);
    if (cache.usable)
        renderByReplacing(pattern, std::string(1, SLOT_DATE), std::string(1, SLOT_TIME),
                          std::string(1, SLOT_SEVERITY).c_str(), std::string(1, SLOT_SOURCE),
                          std::string(1, SLOT_MESSAGE), cache.slots);
    return cache;
}

}  // namespace

CLogAppender::CLogAppender()
    : pattern(kDefaultPattern), source(kDefaultSource), clock(systemClock) {}

CLogAppender::CLogAppender(std::string source, std::string pattern)
    : pattern(std::move(pattern)), source(std::move(source)), clock(systemClock) {}

CLogAppender::CLogAppender(const CLogAppender& other) = default;
CLogAppender& CLogAppender::operator=(const CLogAppender& other) = default;
CLogAppender::~CLogAppender() = default;

bool CLogAppender::formatMessage(nsCLog::eSeverity severity, std::string message,
                                 std::string& line) {
    line.clear();
    appendLine(severity, message, line, now());
    return true;
}

void CLogAppender::appendLine(nsCLog::eSeverity severity, const std::string& message,
                              std::string& out, long long seconds) {
    const RenderedSecond& when = renderSecond(seconds);
    const std::string severityText = paddedSeverityName(severity);
    const CompiledPattern& layout = compiled(pattern, source);
    if (!layout.usable) {
        std::string line;
        renderByReplacing(pattern, when.date, when.time, severityText.c_str(), source, message,
                          line);
        out += line;
        return;
    }
    for (char c : layout.slots) {
        switch (c) {
            case SLOT_DATE: out += when.date; break;
            case SLOT_TIME: out += when.time; break;
            case SLOT_SEVERITY: out += severityText; break;
            case SLOT_SOURCE: out += source; break;
            case SLOT_MESSAGE: out += message; break;
            default: out.push_back(c); break;
        }
    }
}

// The message is put in last, at the first "%m" of the line as the other
// tokens left it, so the rest of the line does not depend on it.
bool CLogAppender::renderAroundMessage(nsCLog::eSeverity severity, long long seconds,
                                       std::string& head, std::string& tail) {
    const RenderedSecond& when = renderSecond(seconds);
    std::string line = pattern;
    replaceOnce(line, "%d", when.date);
    replaceOnce(line, "%t", when.time);
    replaceOnce(line, "%e", paddedSeverityName(severity));
    replaceOnce(line, "%s", source);
    const std::string::size_type at = line.find("%m");
    if (at == std::string::npos) {
        head.swap(line);
        tail.clear();
        return false;
    }
    head.assign(line, 0, at);
    tail.assign(line, at + 2, std::string::npos);
    return true;
}

std::string CLogAppender::getSource() { return source; }

bool CLogAppender::setSource(std::string& newSource) {
    source = newSource;
    return true;
}

void CLogAppender::setClock(ClockFn clockFn) { clock = clockFn ? clockFn : systemClock; }
