// Process-wide settings zplog needs before it talks to the service.
#pragma once

namespace zplog {

// A service that goes away mid-stream must show up as a failed send with a
// message, not as a silent death by SIGPIPE.
void ignoreBrokenPipe();

}  // namespace zplog
