/*
 * Ignores SIGPIPE so writes to a closed socket fail instead of killing.
 */
#include "process_setup.h"

#include <csignal>

namespace zplog {

void ignoreBrokenPipe() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace zplog
