#include "net/receive_budget.h"

#include <atomic>

namespace logmgr {
namespace net {

namespace {
// Atomic: a host may destroy a server's connections on another thread.
std::atomic<std::size_t> reserved{0};
}  // namespace

bool reserveFrameRoom(std::size_t bytes, std::size_t limit) {
    std::size_t current = reserved.load();
    do {
        if (bytes > limit || current > limit - bytes) return false;
    } while (!reserved.compare_exchange_weak(current, current + bytes));
    return true;
}

void releaseFrameRoom(std::size_t bytes) { reserved.fetch_sub(bytes); }

std::size_t frameRoomInUse() { return reserved.load(); }

}  // namespace net
}  // namespace logmgr
