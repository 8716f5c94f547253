/*
 * Turns each PollEntry's read and write wishes into one poll call and maps every returned revents
 * back to the library's POLL_ flags.
 */
#include "platform/poller.h"

#include <poll.h>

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

}  // namespace

int pollEntries(std::vector<PollEntry>& entries, int timeoutMillis) {
    std::vector<pollfd> fds(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        short events = 0;
        if (entries[i].wantRead) events |= POLLIN;
        if (entries[i].wantWrite) events |= POLLOUT;
        fds[i] = pollfd{entries[i].socket, events, 0};
        // Cleared up front so a failed poll leaves no stale readiness.
        entries[i].ready = 0;
    }
    int n = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), timeoutMillis);
    // An interrupted wait returns 0, as a time-out would, with every ready left at 0; other
    // failures return -1.
    if (n < 0) return errno == EINTR ? 0 : -1;
    for (std::size_t i = 0; i < entries.size(); ++i) entries[i].ready = readinessOf(fds[i].revents);
    return n;
}

}  // namespace platform
}  // namespace logmgr
