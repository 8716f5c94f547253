/*
 * Raises the soft open-file limit to the hard limit, doing nothing when getrlimit fails or they
 * already match.
 */
#include "platform/tools/descriptor_limit.h"

#include <sys/resource.h>

namespace logmgr {
namespace platform {
namespace tools {

void raiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace tools
}  // namespace platform
}  // namespace logmgr
