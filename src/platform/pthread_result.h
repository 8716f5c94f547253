// pthread results under the platform's error rule (platform/last_error.h):
// a code other than 0 is a failure, whose code lastError() then returns.
// Errors (platform/last_error.h): a failed call returns false or the failure
// value it names; lastError(), or the `error` text a call takes, says why.
#pragma once

#include "platform/clock.h"

namespace logmgr {
namespace platform {

// True for 0; for any other code, false with lastError() set to it.
bool pthreadSucceeded(int code);

// A timed wait's code: kWoken for 0, kDeadline for ETIMEDOUT, kFailed with
// lastError() set to any other.
WaitEnd waitEndOf(int code);

}  // namespace platform
}  // namespace logmgr
