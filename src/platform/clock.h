// Time: calendar seconds, local-time conversion, monotonic time and pauses.
// Errors (platform/last_error.h): a failed call returns false or the failure
// value it names; lastError(), or the `error` text a call takes, says why.
#pragma once

#include <pthread.h>

#include <ctime>
#include <string>

namespace logmgr {
namespace platform {

// Seconds since 1970-01-01 00:00 UTC.
long long calendarSeconds();

// Test seam: from now on calendarSeconds() reads `seconds` ahead of the
// system clock that the system's own timed waits measure (0 ends it). The
// two disagree so for a moment whenever the system clock is set back (by
// NTP, date -s, a restored virtual machine) by that much.
void stepCalendarClockForTests(long long seconds);
// The step in force; 0 outside tests.
long long calendarStepForTests();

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

// Timed waits on condition variables measure the monotonic clock, so that
// setting the system clock (NTP, date -s, a restored virtual machine)
// neither stretches nor cuts them. On Linux the condition variable waits on
// CLOCK_MONOTONIC; on Windows each wait is handed over as a relative
// time-out, which the system counts in ticks that clock changes leave alone.
//
// Initialises a condition variable for waitUntil().
bool initMonotonicCondition(pthread_cond_t& condition);

// How a waitUntil() ended: signalled (or woken spuriously), at the
// deadline, or failed (lastError() says why).
enum class WaitEnd { kWoken, kDeadline, kFailed };

// Waits on `condition` (holding `mutex`, as pthread_cond_timedwait) until it
// is signalled or monotonicNanos() reaches `deadlineNanos`.
WaitEnd waitUntil(pthread_cond_t& condition, pthread_mutex_t& mutex, long long deadlineNanos);

}  // namespace platform
}  // namespace logmgr
