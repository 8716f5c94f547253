// Writing to a peer that has gone: a failed call with an error, never a
// signal that ends the process.
// Errors (platform/last_error.h): a failed call returns false or the failure
// value it names; lastError(), or the `error` text a call takes, says why.
#pragma once

namespace logmgr {
namespace platform {
namespace tools {

// Makes a closed peer show up as a write error. Call it before any thread
// starts. (Windows never raises a signal for it: nothing to do there.)
void ignoreBrokenPipe();

}  // namespace tools
}  // namespace platform
}  // namespace logmgr
