// Waiting for readiness on many descriptors at once (poll(), no limit on the
// descriptor numbers), and a waker that interrupts such a wait from another
// thread.
#pragma once

#include <vector>

namespace logmgr {
namespace platform {

// Readiness bits reported in PollEntry::ready.
enum PollReadiness : unsigned {
    POLL_READABLE = 1u,
    POLL_WRITABLE = 2u,
    POLL_ERROR = 4u,    // an error is pending on the socket
    POLL_HANGUP = 8u,   // the peer is gone
    POLL_INVALID = 16u  // not an open descriptor
};

struct PollEntry {
    int fd;          // negative: ignored by the wait
    bool wantRead;
    bool wantWrite;
    unsigned ready;  // out: PollReadiness bits
};

// Waits at most timeoutMillis (negative: without limit) until one entry is
// ready. Returns the number of ready entries, 0 on time-out or when a signal
// interrupted the wait, -1 on failure (lastError() tells why).
int pollEntries(std::vector<PollEntry>& entries, int timeoutMillis);

// A descriptor that becomes readable when wake() is called. wake() may be
// called from any thread, any number of times; drain() makes the descriptor
// quiet again.
class Waker {
public:
    Waker();
    ~Waker();
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;

    bool isValid() const { return readFd >= 0; }
    // The descriptor to watch for readability.
    int descriptor() const { return readFd; }
    void wake();
    void drain();

private:
    int readFd;
    int writeFd;
};

}  // namespace platform
}  // namespace logmgr
