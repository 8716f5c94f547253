// How many descriptors the host may hold open.
// Errors (platform/last_error.h): a failed call returns false or the failure
// value it names; lastError(), or the `error` text a call takes, says why.
#pragma once

namespace logmgr {
namespace platform {
namespace tools {

// Raises the soft limit of open descriptors to the hard limit, so that the
// service's own connection cap, not the soft limit, decides how many clients
// it serves at once. Nothing happens where the system sets no such limit
// for sockets (Windows).
void raiseDescriptorLimit();

}  // namespace tools
}  // namespace platform
}  // namespace logmgr
