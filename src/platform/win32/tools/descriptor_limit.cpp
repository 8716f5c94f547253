#include "platform/tools/descriptor_limit.h"

namespace logmgr {
namespace platform {
namespace tools {

// Winsock sockets count against no per-process descriptor limit.
void raiseDescriptorLimit() {}

}  // namespace tools
}  // namespace platform
}  // namespace logmgr
