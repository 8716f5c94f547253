/*
 * Turns pthread return codes into the platform's convention of false plus a code in lastError().
 */
#include "platform/pthread_result.h"

#include <cerrno>

#include "platform/last_error.h"

namespace logmgr {
namespace platform {

bool pthreadSucceeded(int code) {
    if (code != 0) setLastError(code);
    return code == 0;
}

WaitEnd waitEndOf(int code) {
    // Checked first, so reaching a deadline leaves lastError() untouched.
    if (code == ETIMEDOUT) return WaitEnd::kDeadline;
    return pthreadSucceeded(code) ? WaitEnd::kWoken : WaitEnd::kFailed;
}

}  // namespace platform
}  // namespace logmgr
