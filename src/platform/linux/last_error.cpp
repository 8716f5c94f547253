#include "platform/last_error.h"

#include <cerrno>

namespace logmgr {
namespace platform {

int lastError() { return errno; }

void setLastError(int error) { errno = error; }

}  // namespace platform
}  // namespace logmgr
