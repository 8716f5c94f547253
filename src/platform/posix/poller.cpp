/*
 * Waits for readiness with poll(), and provides Waker, a non-blocking pipe. Its read end can sit
 * in a poll set so that another thread can end the wait with wake(); the waiter calls drain() to
 * empty the pipe before it waits again.
 */
#include "platform/poller.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace logmgr {
namespace platform {

namespace {

unsigned readinessOf(short revents) {
    unsigned ready = 0;
    if (revents & POLLIN) ready |= POLL_READABLE;
    if (revents & POLLOUT) ready |= POLL_WRITABLE;
    if (revents & POLLERR) ready |= POLL_ERROR;
    if (revents & POLLHUP) ready |= POLL_HANGUP;
    if (revents & POLLNVAL) ready |= POLL_INVALID;
    return ready;
}

// Non-blocking, so that wake() never stalls on a full pipe and drain() stops at empty instead of
// blocking; close-on-exec keeps children from inheriting the pipe.
bool makeQuietDescriptor(int fd) {
    int statusFlags = fcntl(fd, F_GETFL);
    int descriptorFlags = fcntl(fd, F_GETFD);
    return statusFlags >= 0 && descriptorFlags >= 0 &&
           fcntl(fd, F_SETFL, statusFlags | O_NONBLOCK) == 0 &&
           fcntl(fd, F_SETFD, descriptorFlags | FD_CLOEXEC) == 0;
}

}  // namespace

int pollEntries(std::vector<PollEntry>& entries, int timeoutMillis) {
    std::vector<pollfd> fds(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        short events = 0;
        if (entries[i].wantRead) events |= POLLIN;
        if (entries[i].wantWrite) events |= POLLOUT;
        fds[i] = pollfd{entries[i].fd, events, 0};
        entries[i].ready = 0;
    }
    int n = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), timeoutMillis);
    // An interrupted wait reports 0, with every entry's ready bits already cleared above.
    if (n < 0) return errno == EINTR ? 0 : -1;
    // poll skips a negative descriptor and gives it revents 0, so a kNoSocket entry comes back
    // with no bits set.
    for (std::size_t i = 0; i < entries.size(); ++i) entries[i].ready = readinessOf(fds[i].revents);
    return n;
}

Waker::Waker() : readFd(-1), writeFd(-1) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    if (!makeQuietDescriptor(fds[0]) || !makeQuietDescriptor(fds[1])) {
        ::close(fds[0]);
        ::close(fds[1]);
        // On failure both descriptors stay -1, and wake() and drain() then do nothing.
        return;
    }
    readFd = fds[0];
    writeFd = fds[1];
}

Waker::~Waker() {
    if (readFd >= 0) ::close(readFd);
    if (writeFd >= 0) ::close(writeFd);
}

void Waker::wake() {
    if (writeFd < 0) return;
    char byte = 1;
    // A full pipe already holds a wake-up; nothing is lost when this fails.
    while (::write(writeFd, &byte, 1) < 0 && errno == EINTR) {
    }
}

void Waker::drain() {
    if (readFd < 0) return;
    char bytes[64];
    for (;;) {
        ssize_t n = ::read(readFd, bytes, sizeof bytes);
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        return;
    }
}

}  // namespace platform
}  // namespace logmgr
