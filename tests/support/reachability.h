// Whether a TCP service answers, without leaving a port in TIME_WAIT.
#pragma once

#include <string>

namespace testsupport {

// Whether a connection to the port at that local address is accepted. It
// is reset rather than closed: a closing client's port would wait in
// TIME_WAIT, and it may be one of the service's candidate ports.
bool reachable(const std::string& address, int port);

}  // namespace testsupport
