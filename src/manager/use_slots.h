// Slots that count the in-process calls in flight, one per calling thread,
// so that counting a call writes only memory its own thread writes.
#pragma once

#include <atomic>
#include <cstddef>

#include "platform/threads.h"

namespace logmgr {
namespace manager {

// One thread's count of its uses in flight (calls nest), alone on its cache
// line so that no other thread's writes make the line move between cores.
struct alignas(64) UseSlot {
    std::atomic<int> uses{0};
    std::atomic<bool> claimed{false};
    // Held by the thread that claimed the slot: a thread that ends without
    // handing the slot back (its first call came in the last round of its
    // thread-exit destructors, after which none runs again) leaves it
    // abandoned, and the slot is claimed anew.
    platform::ThreadMark owner;
};

// A slot no thread holds, now held by the calling thread; null only when
// memory for new slots runs out. Slots are never freed, only handed back,
// so a closer scanning them never reads freed memory.
UseSlot* claimUseSlot();

// Hands back the calling thread's slot, whose count is 0, for another
// thread to claim.
void handBackUseSlot(UseSlot& slot);

// Slots held now: by running threads, and by ended ones not yet found out.
std::size_t claimedSlotCount();

// Whether any slot counts a use in flight. Sequentially consistent loads:
// one that reads 0 sees everything its use did before ending.
bool anySlotInUse();

}  // namespace manager
}  // namespace logmgr
