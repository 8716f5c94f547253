#include "manager/use_slots.h"

#include <new>

namespace logmgr {
namespace manager {

namespace {

const int kSlotsPerBlock = 16;

// Blocks of slots, newest first. A block's link is set before the block is
// published and never changes; blocks are never freed.
struct SlotBlock {
    UseSlot slots[kSlotsPerBlock];
    SlotBlock* older = nullptr;
};

std::atomic<SlotBlock*> newestBlock{nullptr};

bool tryClaim(UseSlot& slot) {
    bool unclaimed = false;
    if (slot.claimed.load(std::memory_order_relaxed) ||
        !slot.claimed.compare_exchange_strong(unclaimed, true))
        return false;
    slot.owner.hold();
    return true;
}

// A slot whose thread ended without handing it back: the system has let go
// of the thread's mark, so the slot is free, and the caller takes it.
bool reclaimFromEndedThread(UseSlot& slot) {
    return slot.uses.load() == 0 && slot.owner.takeOverFromEndedHolder();
}

// Slots of ended threads first, so that their number never grows: each
// thread that ends so leaves one behind for the next to take.
UseSlot* claimHandedBackSlot() {
    for (SlotBlock* block = newestBlock.load(); block; block = block->older)
        for (UseSlot& slot : block->slots)
            if (slot.claimed.load(std::memory_order_relaxed) && reclaimFromEndedThread(slot))
                return &slot;
    for (SlotBlock* block = newestBlock.load(); block; block = block->older)
        for (UseSlot& slot : block->slots)
            if (tryClaim(slot)) return &slot;
    return nullptr;
}

// Every slot is held: a new block, with its first slot claimed before any
// other thread can see it.
UseSlot* claimInNewBlock() {
    SlotBlock* block = new (std::nothrow) SlotBlock();
    if (!block) return nullptr;
    block->slots[0].claimed.store(true, std::memory_order_relaxed);
    block->slots[0].owner.hold();
    SlotBlock* newest = newestBlock.load();
    do {
        block->older = newest;
    } while (!newestBlock.compare_exchange_weak(newest, block));
    return &block->slots[0];
}

}  // namespace

UseSlot* claimUseSlot() {
    UseSlot* slot = claimHandedBackSlot();
    return slot ? slot : claimInNewBlock();
}

// Release: the next holder's claim sees the count this thread left.
void handBackUseSlot(UseSlot& slot) {
    slot.owner.letGo();
    slot.claimed.store(false, std::memory_order_release);
}

std::size_t claimedSlotCount() {
    std::size_t count = 0;
    for (SlotBlock* block = newestBlock.load(); block; block = block->older)
        for (const UseSlot& slot : block->slots)
            if (slot.claimed.load()) ++count;
    return count;
}

bool anySlotInUse() {
    for (SlotBlock* block = newestBlock.load(); block; block = block->older)
        for (const UseSlot& slot : block->slots)
            if (slot.uses.load() != 0) return true;
    return false;
}

}  // namespace manager
}  // namespace logmgr
