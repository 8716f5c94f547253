/*
 * Renders one line of an appender's pattern into a caller's fixed buffer for a crash handler,
 * doing the calendar arithmetic by hand instead of calling the time library. civilTime splits
 * local seconds into a date and a time. addToken writes one pattern token through SignalSafeText.
 * renderCrashLine walks the pattern and fills each of the five tokens only at its first
 * occurrence. secondsOfCivilTime runs the same conversion backwards, so a caller can find the
 * local offset from UTC.
 */
#include "appenders/crash_line.h"

#include "log/vocabulary_names.h"
#include "platform/signal_safe_text.h"

namespace logmgr {
namespace appenders {

namespace {

const int kSeverityWidth = 7;
const long long kSecondsPerDay = 86400;

struct CivilTime {
    long long year;
    unsigned month;  // 1..12
    unsigned day;
    unsigned hour, minute, second;
};

// Days since 1970-01-01 to a proleptic Gregorian date, in whole-number
// arithmetic (no library call: localtime takes a lock).
CivilTime civilTime(long long seconds) {
    // Division truncates toward zero, so a time before 1970 leaves a negative rest. Stepping one
    // day back keeps rest in 0..86399; for example, -1 becomes day -1 at 23:59:59.
    long long days = seconds / kSecondsPerDay;
    long long rest = seconds % kSecondsPerDay;
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    // Counts days from 0000-03-01, which is 719468 days before 1970-01-01, so the leap day falls
    // at the end of each shifted year. For example, seconds 0 give days 719468, era 4, dayOfEra
    // 135080, yearOfEra 369, dayOfYear 306 and shiftedMonth 10, which is 1 January 1970.
    days += 719468;
    // An era is 400 years of 146097 days; subtracting 146096 first makes the division round down
    // for negative counts.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Year within the era, 0..399: the 365-day division is corrected for the leap days every 4,
    // 100 and 400 years.
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months are counted from March, 0..11; five shifted months span 153 days, which is where the
    // 153 and the 5 come from.
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    CivilTime t;
    t.day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    t.month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    // Shifted months 10 and 11 are January and February of the following civil year, hence the +1.
    t.year = static_cast<long long>(yearOfEra) + era * 400 + (t.month <= 2 ? 1 : 0);
    t.hour = static_cast<unsigned>(rest / 3600);
    t.minute = static_cast<unsigned>(rest % 3600 / 60);
    t.second = static_cast<unsigned>(rest % 60);
    return t;
}

void addToken(char token, const CLogAppender& appender, nsCLog::eSeverity severity,
              const char* message, const CivilTime& t, platform::SignalSafeText& line) {
    switch (token) {
        case 'd':
            // t.month is 1..12, while the abbreviation table is indexed from 0.
            line.add(nsCLog::monthAbbreviation(static_cast<int>(t.month) - 1)).add(" ");
            line.addPadded(t.day, 2).add(" ").addPadded(static_cast<unsigned long long>(t.year), 4);
            break;
        case 't':
            line.addPadded(t.hour, 2).add(":").addPadded(t.minute, 2).add(":");
            line.addPadded(t.second, 2);
            break;
        case 'e': {
            const char* name = nsCLog::severityName(severity);
            // A severity with no name is shown as UNKNOWN rather than passing a null pointer to
            // add.
            if (!name) name = "UNKNOWN";
            int width = 0;
            for (const char* c = name; *c; ++c) ++width;
            line.add(name);
            // Pads the name to 7 columns so that messages line up; a longer name is written whole
            // and not cut.
            for (; width < kSeverityWidth; ++width) line.add(" ");
            break;
        }
        case 's': line.add(appender.source.data(), appender.source.size()); break;
        // Only 'm' reaches the default case, because renderCrashLine passes nothing but the five
        // tokens.
        default: line.add(message); break;
    }
}

}  // namespace

// Runs civilTime's March-based shifts backwards; the tm fields are used exactly as given, and
// tm_isdst is not read.
long long secondsOfCivilTime(const std::tm& time) {
    const long long month = time.tm_mon + 1;
    const long long year = time.tm_year + 1900LL - (month <= 2 ? 1 : 0);
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear =
        (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + time.tm_mday - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const long long days = era * 146097 + dayOfEra - 719468;
    return days * kSecondsPerDay + time.tm_hour * 3600LL + time.tm_min * 60LL + time.tm_sec;
}

std::size_t renderCrashLine(const CLogAppender& appender, nsCLog::eSeverity severity,
                            const char* message, long long localSeconds, const char* lineEnd,
                            char* out, std::size_t capacity, std::size_t* messageAt) {
    const CivilTime t = civilTime(localSeconds);
    platform::SignalSafeText line(out, capacity);
    // npos stands for "not placed yet" until %m or the end of the line sets it.
    if (messageAt) *messageAt = std::string::npos;
    const std::string& pattern = appender.pattern;
    const char tokens[] = "dtesm";
    bool used[5] = {false, false, false, false, false};
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        int which = -1;
        if (pattern[i] == '%' && i + 1 < pattern.size())
            for (int k = 0; k < 5; ++k)
                if (pattern[i + 1] == tokens[k] && !used[k]) which = k;
        // A lone '%' at the end, an unknown letter, or a repeated token falls through to be copied
        // one character at a time.
        if (which < 0) {
            line.add(&pattern[i], 1);
            continue;
        }
        used[which] = true;
        ++i;
        // The message is left out here and its offset recorded, so the caller can write it
        // separately.
        if (tokens[which] == 'm' && messageAt) {
            *messageAt = line.size();
            continue;
        }
        addToken(tokens[which], appender, severity, message, t, line);
    }
    line.add(lineEnd);
    // With no %m in the pattern, the message's place is at the very end, after lineEnd.
    if (messageAt && *messageAt == std::string::npos) *messageAt = line.size();
    return line.size();
}

}  // namespace appenders
}  // namespace logmgr
