// Slots that count the in-process calls in flight, one per calling thread,
// so that counting a call writes only memory its own thread writes.
#pragma once

#include <atomic>

namespace logmgr {
namespace manager {

// One thread's count of its uses in flight (calls nest), alone on its cache
// line so that no other thread's writes make the line move between cores.
struct alignas(64) UseSlot {
    std::atomic<int> uses{0};
    std::atomic<bool> claimed{false};
};

// A slot no thread holds, now held by the caller; null only when memory for
// new slots runs out. Slots are never freed, only handed back, so a closer
// scanning them never reads freed memory.
UseSlot* claimUseSlot();

// Hands back a slot whose count is 0, for another thread to claim.
void handBackUseSlot(UseSlot& slot);

// Whether any slot counts a use in flight. Sequentially consistent loads:
// one that reads 0 sees everything its use did before ending.
bool anySlotInUse();

}  // namespace manager
}  // namespace logmgr
