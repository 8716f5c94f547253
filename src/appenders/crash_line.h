// One line of an appender's layout, rendered into a fixed buffer without
// allocating or locking: the form a crash handler writes a line in when the
// queue thread cannot.
#pragma once

#include <cstddef>
#include <ctime>

#include "logmgr/log_appender.h"

namespace logmgr {
namespace appenders {

// Renders the appender's pattern for `message` at `localSeconds` (calendar
// seconds already moved into local time), each token at its first
// occurrence as CLogAppender::appendLine does, then `lineEnd`. Cut to fit;
// returns the length written (the buffer is not NUL-terminated). With
// `messageAt`, the message is left out and its place in the line is stored
// there, for a caller that writes a long message in its own piece.
std::size_t renderCrashLine(const CLogAppender& appender, nsCLog::eSeverity severity,
                            const char* message, long long localSeconds, const char* lineEnd,
                            char* out, std::size_t capacity, std::size_t* messageAt = nullptr);

// The broken-down time read as UTC: calendar seconds of a local time, so
// that it minus the calendar time is the local offset from UTC.
long long secondsOfCivilTime(const std::tm& time);

}  // namespace appenders
}  // namespace logmgr
