// The socket handle type: each back-end names its sockets in its own type
// and has its own "no socket" value (kNoSocket).
// Errors (platform/last_error.h): a failed call returns false or the failure
// value it names; lastError(), or the `error` text a call takes, says why.
#pragma once

#if defined(_WIN32)
#include "platform/win32/socket_handle.h"
#else
#include "platform/linux/socket_handle.h"
#endif
