#include "logmgr/log_appender.h"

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

const RenderedSecond& renderSecond(long long seconds) {
    thread_local RenderedSecond cache;
    if (cache.valid && cache.seconds == seconds) return cache;
    std::tm local{};
    logmgr::platform::toLocalTime(seconds, local);
    char date[32];
    char time[32];
    std::snprintf(date, sizeof date, "%3s %02d %04d", nsCLog::monthAbbreviation(local.tm_mon),
                  local.tm_mday, local.tm_year + 1900);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", local.tm_hour, local.tm_min,
                  local.tm_sec);
    cache.date = date;
    cache.time = time;
    cache.seconds = seconds;
    cache.valid = true;
    return cache;
}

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
    const RenderedSecond& when = renderSecond(now());
    line = pattern;
    replaceOnce(line, "%d", when.date);
    replaceOnce(line, "%t", when.time);
    replaceOnce(line, "%e", paddedSeverityName(severity));
    replaceOnce(line, "%s", source);
    replaceOnce(line, "%m", message);
    return true;
}

std::string CLogAppender::getSource() { return source; }

bool CLogAppender::setSource(std::string& newSource) {
    source = newSource;
    return true;
}

void CLogAppender::setClock(ClockFn clockFn) { clock = clockFn ? clockFn : systemClock; }

long long CLogAppender::now() const { return clock(); }
