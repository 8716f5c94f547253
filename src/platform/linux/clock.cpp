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

long long monotonicNanos() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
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
