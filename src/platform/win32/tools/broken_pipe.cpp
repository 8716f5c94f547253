#include "platform/tools/broken_pipe.h"

namespace logmgr {
namespace platform {
namespace tools {

// A send to a closed peer fails with WSAECONNRESET or WSAESHUTDOWN; Windows
// has no signal for it.
void ignoreBrokenPipe() {}

}  // namespace tools
}  // namespace platform
}  // namespace logmgr
