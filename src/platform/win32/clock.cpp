#include "platform/clock.h"

#include <windows.h>

#include <cstdlib>
#include <ctime>

#include "platform/pthread_result.h"

namespace logmgr {
namespace platform {

// From the system, not the C runtime: _time64 takes the runtime's time lock,
// which a thread the system has ended may still hold when a crash handler
// or the library's unload reads the time.
long long calendarSeconds() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const unsigned long long ticks =
        (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // 100-nanosecond ticks since 1601-01-01; 11644473600 s from there to 1970.
    return static_cast<long long>(ticks / 10000000ULL) - 11644473600LL + calendarStepForTests();
}

// _localtime64_s works for any 64-bit time, whatever width time_t has.
bool toLocalTime(long long seconds, std::tm& out) {
    __time64_t t = static_cast<__time64_t>(seconds);
    return _localtime64_s(&out, &t) == 0;
}

namespace {
long long performanceFrequency() {
    static const long long frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<long long>(f.QuadPart);
    }();
    return frequency;
}

// Ticks of the performance counter in `unitsPerSecond`, without overflow.
long long performanceCounterIn(long long unitsPerSecond) {
    const long long frequency = performanceFrequency();
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    const long long ticks = count.QuadPart;
    return ticks / frequency * unitsPerSecond + ticks % frequency * unitsPerSecond / frequency;
}
}  // namespace

long long monotonicMillis() { return performanceCounterIn(1000); }

long long monotonicNanos() { return performanceCounterIn(1000000000); }

void setLocalTimeZone(const std::string& zone) {
    _putenv_s("TZ", zone.c_str());
    _tzset();
}

// winpthreads measures an absolute deadline on the calendar clock, so the
// wait is handed over as what is left of it.
bool initMonotonicCondition(pthread_cond_t& condition) {
    const int rc = pthread_cond_init(&condition, nullptr);
    return pthreadSucceeded(rc);
}

WaitEnd waitUntil(pthread_cond_t& condition, pthread_mutex_t& mutex, long long deadlineNanos) {
    long long rest = deadlineNanos - monotonicNanos();
    if (rest < 0) rest = 0;
    timespec relative{};
    relative.tv_sec = static_cast<time_t>(rest / 1000000000LL);
    relative.tv_nsec = static_cast<long>(rest % 1000000000LL);
    return waitEndOf(pthread_cond_timedwait_relative_np(&condition, &mutex, &relative));
}

void sleepMillis(int millis) {
    if (millis > 0) Sleep(static_cast<DWORD>(millis));
}

}  // namespace platform
}  // namespace logmgr
