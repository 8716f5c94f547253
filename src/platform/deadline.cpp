// The calendar clock's test seam, shared by both back-ends.
#include <atomic>

#include "platform/clock.h"

namespace logmgr {
namespace platform {

namespace {
std::atomic<long long> calendarStep{0};
}

void stepCalendarClockForTests(long long seconds) { calendarStep.store(seconds); }

long long calendarStepForTests() { return calendarStep.load(std::memory_order_relaxed); }

}  // namespace platform
}  // namespace logmgr
