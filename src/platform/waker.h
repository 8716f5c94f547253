// A socket that becomes readable when wake() is called, to interrupt a
// pollEntries() wait from another thread. A connected socket pair rather than
// a pipe, so that every back-end's poll can watch it.
// Errors (platform/last_error.h): a failed call returns false or the failure
// value it names; lastError(), or the `error` text a call takes, says why.
#pragma once

#include "platform/socket_handle.h"

namespace logmgr {
namespace platform {

// wake() may be called from any thread, any number of times; drain() makes
// the socket quiet again.
class Waker {
public:
    Waker();
    ~Waker();
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;

    // Not valid: the socket pair could not be made; wake() then does
    // nothing, and a wait must not count on it.
    bool isValid() const { return readEnd != kNoSocket; }
    // The socket to watch for readability; kNoSocket when not valid.
    SocketHandle socket() const { return readEnd; }
    void wake();
    void drain();

private:
    SocketHandle readEnd;
    SocketHandle writeEnd;
};

}  // namespace platform
}  // namespace logmgr
