#include "platform/clock.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace logmgr {
namespace platform {

long long calendarSeconds() { return static_cast<long long>(std::time(nullptr)); }

bool toLocalTime(long long seconds, std::tm& out) {
    std::time_t t = static_cast<std::time_t>(seconds);
    return localtime_r(&t, &out) != nullptr;
}

long long monotonicMillis() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

timespec calendarDeadlineAfterMicros(long micros) {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    long long nanos = static_cast<long long>(ts.tv_nsec) + static_cast<long long>(micros) * 1000;
    ts.tv_sec += static_cast<time_t>(nanos / 1000000000LL);
    ts.tv_nsec = static_cast<long>(nanos % 1000000000LL);
    return ts;
}

void setLocalTimeZone(const std::string& zone) {
    ::setenv("TZ", zone.c_str(), 1);
    ::tzset();
}

void sleepMillis(int millis) {
    if (millis <= 0) return;
    timespec rest{millis / 1000, static_cast<long>(millis % 1000) * 1000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

}  // namespace platform
}  // namespace logmgr
