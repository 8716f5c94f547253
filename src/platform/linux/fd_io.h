// Descriptor I/O shared by the Linux back-end's files.
// Errors (platform/last_error.h): a failed call returns false or the failure
// value it names; lastError(), or the `error` text a call takes, says why.
#pragma once

#include <cstddef>

namespace logmgr {
namespace platform {

// Writes the whole buffer, retrying short and interrupted writes.
bool writeAll(int fd, const char* data, std::size_t size);

}  // namespace platform
}  // namespace logmgr
