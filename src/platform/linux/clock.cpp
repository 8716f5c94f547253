/*
 * Linux back-end of the clock: calendar seconds from time() plus the test step, local time through
 * localtime_r, and CLOCK_MONOTONIC readings. A condition must go through initMonotonicCondition
 * before waitUntil, whose absolute deadline is read on that clock.
 */
#include "platform/clock.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/pthread_result.h"

namespace logmgr {
namespace platform {

long long calendarSeconds() {
    // Only calendar readings carry the test step; monotonic values and timed waits ignore it.
    return static_cast<long long>(std::time(nullptr)) + calendarStepForTests();
}

bool toLocalTime(long long seconds, std::tm& out) {
    std::time_t t = static_cast<std::time_t>(seconds);
    return localtime_r(&t, &out) != nullptr;
}

long long monotonicMillis() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

long long monotonicNanos() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// tzset() is called after setenv so that later localtime_r calls, which need not reread TZ, follow
// the new zone.
void setLocalTimeZone(const std::string& zone) {
    ::setenv("TZ", zone.c_str(), 1);
    ::tzset();
}

bool initMonotonicCondition(pthread_cond_t& condition) {
    pthread_condattr_t attributes;
    int rc = pthread_condattr_init(&attributes);
    if (rc == 0) {
        rc = pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
        if (rc == 0) rc = pthread_cond_init(&condition, &attributes);
        pthread_condattr_destroy(&attributes);
    }
    return pthreadSucceeded(rc);
}

WaitEnd waitUntil(pthread_cond_t& condition, pthread_mutex_t& mutex, long long deadlineNanos) {
    timespec deadline{};
    deadline.tv_sec = static_cast<time_t>(deadlineNanos / 1000000000LL);
    // For example, 2,500,000,000 ns splits into 2 s and 500,000,000 ns.
    deadline.tv_nsec = static_cast<long>(deadlineNanos % 1000000000LL);
    return waitEndOf(pthread_cond_timedwait(&condition, &mutex, &deadline));
}

void sleepMillis(int millis) {
    if (millis <= 0) return;
    // For example, 1500 ms becomes {1, 500000000}; nanosleep writes the time left into rest, so a
    // signal only shortens the wait by what already passed.
    timespec rest{millis / 1000, static_cast<long>(millis % 1000) * 1000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

}  // namespace platform
}  // namespace logmgr
