#include "platform/poller.h"

#include <winsock2.h>

namespace logmgr {
namespace platform {

namespace {

// A peer's orderly close comes as a hang-up alone; it also makes a watched
// socket readable, as elsewhere, so that its reader sees the end of stream.
unsigned readinessOf(short revents, bool wantRead) {
    unsigned ready = 0;
    if ((revents & POLLRDNORM) || (wantRead && (revents & POLLHUP))) ready |= POLL_READABLE;
    if (revents & POLLWRNORM) ready |= POLL_WRITABLE;
    if (revents & POLLERR) ready |= POLL_ERROR;
    if (revents & POLLHUP) ready |= POLL_HANGUP;
    if (revents & POLLNVAL) ready |= POLL_INVALID;
    return ready;
}

}  // namespace

// WSAPoll takes any number of sockets. Entries without a socket are left out
// of the call: WSAPoll would flag them invalid without counting them.
int pollEntries(std::vector<PollEntry>& entries, int timeoutMillis) {
    std::vector<WSAPOLLFD> fds;
    std::vector<std::size_t> origin;
    fds.reserve(entries.size());
    origin.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].ready = 0;
        if (entries[i].socket == kNoSocket) continue;
        short events = 0;
        if (entries[i].wantRead) events |= POLLRDNORM;
        if (entries[i].wantWrite) events |= POLLWRNORM;
        fds.push_back(WSAPOLLFD{static_cast<SOCKET>(entries[i].socket), events, 0});
        origin.push_back(i);
    }
    if (fds.empty()) {
        // WSAPoll refuses an empty set; waiting on nothing is a pause.
        if (timeoutMillis > 0) Sleep(static_cast<DWORD>(timeoutMillis));
        return 0;
    }
    int n = WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), timeoutMillis);
    if (n < 0) return WSAGetLastError() == WSAEINTR ? 0 : -1;
    for (std::size_t k = 0; k < fds.size(); ++k) {
        PollEntry& entry = entries[origin[k]];
        entry.ready = readinessOf(fds[k].revents, entry.wantRead);
    }
    return n;
}

}  // namespace platform
}  // namespace logmgr
