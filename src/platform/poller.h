// Waiting for readiness on many sockets at once, with no limit on their
// number or handle values.
// Errors (platform/last_error.h): a failed call returns false or the failure
// value it names; lastError(), or the `error` text a call takes, says why.
#pragma once

#include <vector>

#include "platform/socket_handle.h"

namespace logmgr {
namespace platform {

// Readiness bits reported in PollEntry::ready.
enum PollReadiness : unsigned {
    POLL_READABLE = 1u,
    POLL_WRITABLE = 2u,
    POLL_ERROR = 4u,    // an error is pending on the socket
    POLL_HANGUP = 8u,   // the peer is gone
    POLL_INVALID = 16u  // not an open socket
};

struct PollEntry {
    SocketHandle socket;  // kNoSocket: ignored by the wait
    bool wantRead;
    bool wantWrite;
    unsigned ready;  // out: PollReadiness bits
};

// Waits at most timeoutMillis (negative: without limit) until one entry is
// ready. Returns the number of ready entries, 0 on time-out or when a signal
// interrupted the wait, -1 on failure (lastError() tells why).
int pollEntries(std::vector<PollEntry>& entries, int timeoutMillis);

}  // namespace platform
}  // namespace logmgr
