// Room for the incomplete frames that client connections hold. A frame
// larger than one receive chunk is read only once its whole size is
// reserved here, so that clients that stall inside large frames hold no more
// memory between them than the budget: the others wait, with what they
// sent, in their sockets until room frees up. Used by the socket thread.
#pragma once

#include <cstddef>

namespace logmgr {
namespace net {

// Reserves `bytes` if that keeps the reservations within `limit`.
bool reserveFrameRoom(std::size_t bytes, std::size_t limit);
void releaseFrameRoom(std::size_t bytes);
// Bytes reserved now.
std::size_t frameRoomInUse();

}  // namespace net
}  // namespace logmgr
