// Crash and termination handling: the system's fatal signals (or unhandled
// exceptions) caught, described and handed on unchanged.
//
// Every function marked "signal-safe" may be called from inside the handler:
// it allocates nothing and takes no lock. The others are for ordinary
// threads.
// Errors (platform/last_error.h): a failed call returns false or the failure
// value it names; lastError(), or the `error` text a call takes, says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace logmgr {
namespace platform {

constexpr int kMaxCrashFrames = 64;

// What the handler saw, filled in inside it without allocating.
struct CrashEvent {
    // A crash (a fault, abort(), an unhandled exception); otherwise a
    // termination request (SIGTERM, SIGINT, SIGHUP).
    bool fault;
    // Description of the cause, e.g. "SIGSEGV (signal 11, SEGV_MAPERR) at
    // address 0x10 in thread 1234"; NUL-terminated.
    char cause[192];
    // The crashing thread's stack, innermost first; none for a termination.
    int frameCount;
    void* frames[kMaxCrashFrames];
};

// Called inside the handler, on the thread that crashed or took the
// termination signal. When it returns, the crash is handed on: the handler
// installed before runs, or the default action ends the process.
using CrashCallback = void (*)(const CrashEvent& event);

// Catches the crash signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT on
// Linux; unhandled exceptions and abort() on Windows) and, when
// `terminations` is set, those of SIGTERM, SIGINT and SIGHUP whose action is
// still the default and which the calling thread does not block (a host that
// handles them itself keeps its handling). The calling thread gets an
// alternate stack for the handler if it has none, so that a stack overflow
// is reported too. False when nothing could be installed.
bool installCrashHandlers(CrashCallback callback, bool terminations);

// Puts back what installCrashHandlers replaced, each only where it is still
// in place (a handler installed since is left alone). Call it from the
// thread that installed them.
void removeCrashHandlers();

// Called by each of the library's own threads as it starts: termination
// signals are then taken by the host's threads, never by the library's.
void keepTerminationSignalsAway();

// Descriptions of the frames, one per frame ("module(symbol+offset)
// [address]" on Linux, "module+0xoffset" on Windows). May allocate.
std::vector<std::string> describeFrames(const void* const* frames, int count);

// Writes `size` bytes at the end of the file held by `handle` (an
// AppendFile's native handle). Signal-safe.
bool appendDirect(std::intptr_t handle, const char* data, std::size_t size);

// Writes the description of one frame, then the line end, to `handle`.
// Signal-safe as far as the system allows.
void appendFrameDirect(std::intptr_t handle, void* frame);

// A number that identifies the calling thread to an operator (the kernel's
// thread id). Signal-safe.
unsigned long long currentThreadId();

// Pauses the calling thread. Signal-safe.
void pauseMicros(long micros);

// A wake-up that a handler can give to a waiting thread. post() is
// signal-safe.
class CrashWake {
public:
    CrashWake();
    ~CrashWake();
    CrashWake(const CrashWake&) = delete;
    CrashWake& operator=(const CrashWake&) = delete;

    // Not valid: the system gave no semaphore; post() then does nothing and
    // wait() returns false at once.
    bool isValid() const { return valid; }
    void post();
    // True when woken, false when `millis` passed first.
    bool wait(int millis);

private:
    bool valid = false;
    alignas(16) unsigned char storage[64];
};

}  // namespace platform
}  // namespace logmgr
