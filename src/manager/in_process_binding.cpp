#include "manager/in_process_binding.h"

#include <pthread.h>

#include <atomic>
#include <thread>

#include "logmgr/log_mgr.h"
#include "manager/use_slots.h"
#include "platform/memory_barrier.h"

namespace logmgr {
namespace manager {

namespace {

// The pointer is published before the flag, so a call that sees the flag
// sees the pointer.
std::atomic<LogMgr*> boundLogMgr{nullptr};
std::atomic<bool> apiOpen{false};

// How many closers currently refuse new uses (closures nest: LogMgrFini
// closes around a shutdown that closes again). A call counts itself in its
// thread's slot, then looks at the gate; the closer closes the gate, then
// reads every count. Either the closer sees the call's count and waits for
// it, or the call sees the gate closed.
std::atomic<int> gateClosers{0};

// Whether the closer runs a process-wide barrier between closing the gate
// and reading the counts. A call then needs no fence between its count and
// its look at the gate, which is what makes a call cheap; without the
// barrier both are sequentially consistent. Decided once, before any thread
// counts in a slot of its own.
std::atomic<bool> closerRunsBarrier{false};

// Counts, with locked read-modify-writes, the calls of threads that have no
// slot of their own: one that handed its slot back at exit and logs again
// from a later thread-exit destructor, or one that could not get a slot.
UseSlot sharedSlot;

// The calling thread's slot; null before its first call.
thread_local UseSlot* threadSlot = nullptr;

bool decideCloserBarrier() {
    static const bool decided = [] {
        const bool available = platform::processWideBarrierAvailable();
        closerRunsBarrier.store(available, std::memory_order_relaxed);
        return available;
    }();
    return decided;
}

// Runs when the thread ends, after which calls it still makes (from other
// thread-exit destructors) count in the shared slot.
void handBackThreadSlot(void* slot) {
    handBackUseSlot(*static_cast<UseSlot*>(slot));
    threadSlot = &sharedSlot;
}

// The key whose destructor hands a thread's slot back. It is deleted when
// the library is unloaded (or the process ends), so that a thread that ends
// later never calls into the library's unmapped code; a thread that makes
// its first call after that counts in the shared slot. Made when the
// library is loaded, so that at the process's end it is deleted only after
// the stop of a service the host left running (registered at LogMgrInit).
class SlotKey {
public:
    SlotKey() : created(pthread_key_create(&key, handBackThreadSlot) == 0) {}
    ~SlotKey() {
        if (created.exchange(false)) pthread_key_delete(key);
    }
    // Null when there is no key (none could be made, or it is deleted): a
    // slot that is never handed back would be lost.
    pthread_key_t* get() { return created.load() ? &key : nullptr; }

private:
    pthread_key_t key;
    std::atomic<bool> created;
};

SlotKey threadSlotKey;

pthread_key_t* slotKey() { return threadSlotKey.get(); }

// A thread's first call claims its slot; without one the call counts in
// the shared slot.
UseSlot& claimThreadSlot() {
    decideCloserBarrier();
    pthread_key_t* key = slotKey();
    if (!key) return *(threadSlot = &sharedSlot);
    UseSlot* slot = claimUseSlot();
    if (!slot) return sharedSlot;
    if (pthread_setspecific(*key, slot) != 0) {
        handBackUseSlot(*slot);
        return sharedSlot;
    }
    return *(threadSlot = slot);
}

UseSlot& thisThreadsSlot() {
    UseSlot* slot = threadSlot;
    return slot ? *slot : claimThreadSlot();
}

bool enterSharedSlot() {
    sharedSlot.uses.fetch_add(1);
    if (gateClosers.load() == 0) return true;
    sharedSlot.uses.fetch_sub(1);
    return false;
}

// Counts the use, then looks at the gate; refused, the count is taken back.
// Only this thread writes its slot: a plain store counts.
bool enterGate(UseSlot& slot) {
    if (&slot == &sharedSlot) return enterSharedSlot();
    const int before = slot.uses.load(std::memory_order_relaxed);
    if (closerRunsBarrier.load(std::memory_order_relaxed)) {
        slot.uses.store(before + 1, std::memory_order_relaxed);
        // Only the compiler could move the look above the count: the CPU's
        // reordering is undone by the closer's barrier.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (gateClosers.load(std::memory_order_relaxed) == 0) return true;
    } else {
        slot.uses.store(before + 1);
        if (gateClosers.load() == 0) return true;
    }
    slot.uses.store(before, std::memory_order_relaxed);
    return false;
}

// Release: a closer that reads the lowered count sees all the use did.
void leaveGate(UseSlot& slot) {
    if (&slot == &sharedSlot) {
        sharedSlot.uses.fetch_sub(1);
        return;
    }
    slot.uses.store(slot.uses.load(std::memory_order_relaxed) - 1, std::memory_order_release);
}

bool anyUseInFlight() { return sharedSlot.uses.load() != 0 || anySlotInUse(); }

LogMgr* runningManager() {
    LogMgr* current = currentLogMgr.load();
    return (current && current->logMgrRunning()) ? current : nullptr;
}

// Binds only to a manager that runs: its components are complete, and the
// gate closes before they are freed.
LogMgr* bindToCurrentManager() {
    LogMgr* current = runningManager();
    if (!current) {
        boundLogMgr.store(nullptr);
        apiOpen.store(false);
        return nullptr;
    }
    boundLogMgr.store(current);
    apiOpen.store(true);
    current->logMgrLog.debug("openLogAPI() - Pointer initialization Successful");
    return current;
}

LogMgr* resolve(Binding binding) {
    switch (binding) {
        case Binding::kAfresh: return bindToCurrentManager();
        case Binding::kIfUnbound:
            if (!apiOpen.load()) return bindToCurrentManager();
            return boundLogMgr.load();
        case Binding::kAsItStands: return apiOpen.load() ? boundLogMgr.load() : runningManager();
    }
    return nullptr;
}

}  // namespace

ManagerUse::ManagerUse(Binding binding) : bound(nullptr), slot(nullptr) {
    // Refused callers normally leave their count alone, so callers that keep
    // logging while the gate is closed cannot starve the closer's wait.
    if (gateClosers.load(std::memory_order_relaxed) != 0) return;
    UseSlot& mine = thisThreadsSlot();
    if (!enterGate(mine)) return;
    slot = &mine;
    bound = resolve(binding);
}

ManagerUse::~ManagerUse() {
    if (slot) leaveGate(*slot);
}

void closeAndUnbind() {
    gateClosers.fetch_add(1);
    if (decideCloserBarrier()) platform::processWideBarrier();
    // A call in flight only formats, builds a record and pushes it.
    while (anyUseInFlight()) std::this_thread::yield();
    apiOpen.store(false);
    boundLogMgr.store(nullptr);
}

void reopen() { gateClosers.fetch_sub(1); }

}  // namespace manager
}  // namespace logmgr
