#include "platform/tools/broken_pipe.h"

#include <csignal>

namespace logmgr {
namespace platform {
namespace tools {

void ignoreBrokenPipe() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace tools
}  // namespace platform
}  // namespace logmgr
