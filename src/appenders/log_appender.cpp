#include "logmgr/log_appender.h"

#include <cstdio>
#include <ctime>
#include <utility>

#include "platform/clock.h"

namespace {

const char kDefaultPattern[] = "%d %t| %s | %e | %m";
const char kDefaultSource[] = "Zephra";
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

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
    int month = (local.tm_mon >= 0 && local.tm_mon < 12) ? local.tm_mon : 0;
    std::snprintf(date, sizeof date, "%3s %02d %04d", kMonths[month], local.tm_mday,
                  local.tm_year + 1900);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", local.tm_hour, local.tm_min,
                  local.tm_sec);
    cache.date = date;
    cache.time = time;
    cache.seconds = seconds;
    cache.valid = true;
    return cache;
}

const char* severityName(nsCLog::eSeverity severity) {
    switch (severity) {
        case nsCLog::SEVERITY_DEBUG: return "DEBUG  ";
        case nsCLog::SEVERITY_INFO: return "INFO   ";
        case nsCLog::SEVERITY_WARN: return "WARN   ";
        case nsCLog::SEVERITY_ERROR: return "ERROR  ";
        case nsCLog::SEVERITY_FATAL: return "FATAL  ";
        default: return "UNKNOWN";
    }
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
    replaceOnce(line, "%e", severityName(severity));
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
