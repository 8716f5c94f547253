// Time: calendar seconds, local-time conversion, monotonic time and pauses.
#pragma once

#include <ctime>
#include <string>

namespace logmgr {
namespace platform {

// Seconds since 1970-01-01 00:00 UTC.
long long calendarSeconds();

// Reentrant conversion of calendar seconds to local broken-down time.
bool toLocalTime(long long seconds, std::tm& out);

// Milliseconds on a clock that never jumps; for deadlines and pauses.
long long monotonicMillis();
// The same clock in nanoseconds, for waits of microseconds.
long long monotonicNanos();

// Makes toLocalTime follow the zone `zone`, written as the TZ variable
// ("UTC0", "CET-1CEST"), in this process from now on.
void setLocalTimeZone(const std::string& zone);

// Pauses the calling thread.
void sleepMillis(int millis);

// The calendar time `micros` microseconds from now, as the absolute
// deadline of a timed wait on a condition variable.
timespec calendarDeadlineAfterMicros(long micros);

}  // namespace platform
}  // namespace logmgr
