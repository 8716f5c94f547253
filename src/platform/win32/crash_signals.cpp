// Windows: an unhandled-exception filter and the C runtime's SIGABRT
// handler (abort()). The crash is handed on to the filter or handler that
// was there before; without one, the system's own handling goes on.
// Termination requests reach a Windows process as console events, which a
// host handles itself: none is caught here.
#include "platform/crash_signals.h"

#include <windows.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <new>

#include "platform/signal_safe_text.h"

namespace logmgr {
namespace platform {

namespace {

using AbortHandler = void (*)(int);

std::atomic<CrashCallback> crashCallback{nullptr};
std::atomic<DWORD> handlingThread{0};
CrashEvent event;

LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
bool filterInstalled = false;
AbortHandler previousAbort = SIG_DFL;
bool abortInstalled = false;

// How long a second crashing thread waits for the first to finish before
// it hands its own crash on.
const DWORD kOtherCrashWaitMillis = 5000;
// Windows before Vista (and wine) take at most 62 frames skipped and
// captured together.
const int kCapturedFrames = kMaxCrashFrames < 62 ? kMaxCrashFrames : 61;

const char* exceptionName(DWORD code) {
    switch (code) {
        case EXCEPTION_ACCESS_VIOLATION: return "EXCEPTION_ACCESS_VIOLATION";
        case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "EXCEPTION_ARRAY_BOUNDS_EXCEEDED";
        case EXCEPTION_DATATYPE_MISALIGNMENT: return "EXCEPTION_DATATYPE_MISALIGNMENT";
        case EXCEPTION_FLT_DIVIDE_BY_ZERO: return "EXCEPTION_FLT_DIVIDE_BY_ZERO";
        case EXCEPTION_ILLEGAL_INSTRUCTION: return "EXCEPTION_ILLEGAL_INSTRUCTION";
        case EXCEPTION_IN_PAGE_ERROR: return "EXCEPTION_IN_PAGE_ERROR";
        case EXCEPTION_INT_DIVIDE_BY_ZERO: return "EXCEPTION_INT_DIVIDE_BY_ZERO";
        case EXCEPTION_PRIV_INSTRUCTION: return "EXCEPTION_PRIV_INSTRUCTION";
        case EXCEPTION_STACK_OVERFLOW: return "EXCEPTION_STACK_OVERFLOW";
        default: return "exception";
    }
}

void describeException(const EXCEPTION_RECORD& record) {
    SignalSafeText text(event.cause, sizeof event.cause);
    text.add(exceptionName(record.ExceptionCode)).add(" (code ");
    text.addHex(record.ExceptionCode).add(") at address ");
    text.addHex(reinterpret_cast<std::uintptr_t>(record.ExceptionAddress));
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
        const ULONG_PTR how = record.ExceptionInformation[0];
        text.add(how == 0 ? " (reading " : how == 8 ? " (executing " : " (writing ");
        text.addHex(record.ExceptionInformation[1]).add(")");
    }
    text.add(" in thread ").addDecimal(static_cast<long long>(GetCurrentThreadId()));
}

// The stack from the faulting instruction outwards: the handler's own
// frames and the system's dispatcher are left out. Where the walk cannot
// pass the dispatcher (32-bit code without frame pointers), the faulting
// instruction alone.
void captureStack(void* faultingAddress) {
    event.frameCount =
        CaptureStackBackTrace(0, static_cast<DWORD>(kCapturedFrames), event.frames, nullptr);
    int first = 0;
    while (first < event.frameCount && event.frames[first] != faultingAddress) ++first;
    if (first == event.frameCount) {
        event.frames[0] = faultingAddress;
        event.frameCount = 1;
        return;
    }
    for (int i = first; i < event.frameCount; ++i) event.frames[i - first] = event.frames[i];
    event.frameCount -= first;
}

// True for the thread that is to describe the crash; a second crashing
// thread waits for the first, which ends the process.
bool firstToCrash() {
    const DWORD self = GetCurrentThreadId();
    DWORD none = 0;
    if (handlingThread.compare_exchange_strong(none, self)) return true;
    if (none != self) Sleep(kOtherCrashWaitMillis);
    return false;
}

void report() {
    event.fault = true;
    CrashCallback callback = crashCallback.load();
    if (callback) callback(event);
}

LONG WINAPI onException(EXCEPTION_POINTERS* info) {
    if (firstToCrash()) {
        describeException(*info->ExceptionRecord);
        captureStack(info->ExceptionRecord->ExceptionAddress);
        report();
    }
    return previousFilter ? previousFilter(info) : EXCEPTION_CONTINUE_SEARCH;
}

// The runtime has put back the default action before calling this; once it
// returns, abort() ends the process as it would have.
void onAbort(int number) {
    if (firstToCrash()) {
        SignalSafeText text(event.cause, sizeof event.cause);
        text.add("SIGABRT (abort()) in thread ");
        text.addDecimal(static_cast<long long>(GetCurrentThreadId()));
        event.frameCount =
            CaptureStackBackTrace(0, static_cast<DWORD>(kCapturedFrames), event.frames, nullptr);
        // Where the walk finds no frame, the caller of this handler at least.
        if (event.frameCount == 0) {
            event.frames[0] = __builtin_return_address(0);
            event.frameCount = 1;
        }
        report();
    }
    if (previousAbort != SIG_DFL && previousAbort != SIG_IGN) previousAbort(number);
}

HANDLE semaphoreIn(unsigned char* storage) { return *reinterpret_cast<HANDLE*>(storage); }

}  // namespace

bool installCrashHandlers(CrashCallback callback, bool) {
    crashCallback.store(callback);
    handlingThread.store(0);
    if (!filterInstalled) {
        previousFilter = SetUnhandledExceptionFilter(onException);
        filterInstalled = true;
    }
    if (!abortInstalled) {
        AbortHandler previous = std::signal(SIGABRT, onAbort);
        abortInstalled = previous != SIG_ERR;
        if (abortInstalled) previousAbort = previous;
    }
    return true;
}

void removeCrashHandlers() {
    if (filterInstalled) {
        // Whoever replaced the filter since keeps it.
        LPTOP_LEVEL_EXCEPTION_FILTER current = SetUnhandledExceptionFilter(previousFilter);
        if (current != onException) SetUnhandledExceptionFilter(current);
        filterInstalled = false;
    }
    if (abortInstalled) {
        AbortHandler current = std::signal(SIGABRT, previousAbort);
        if (current != onAbort) std::signal(SIGABRT, current);
        abortInstalled = false;
    }
    crashCallback.store(nullptr);
}

void keepTerminationSignalsAway() {}

std::vector<std::string> describeFrames(const void* const* frames, int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        char text[MAX_PATH + 64];
        SignalSafeText line(text, sizeof text);
        HMODULE module = nullptr;
        char path[MAX_PATH] = "";
        if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                   GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               static_cast<LPCSTR>(frames[i]), &module) &&
            GetModuleFileNameA(module, path, sizeof path) > 0) {
            const char* name = path;
            for (const char* c = path; *c; ++c)
                if (*c == '\\' || *c == '/') name = c + 1;
            line.add(name).add("+");
            line.addHex(reinterpret_cast<std::uintptr_t>(frames[i]) -
                        reinterpret_cast<std::uintptr_t>(module));
            line.add(" ");
        }
        line.add("[").addHex(reinterpret_cast<std::uintptr_t>(frames[i])).add("]");
        lines.emplace_back(line.text(), line.size());
    }
    return lines;
}

bool appendDirect(std::intptr_t handle, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED atEnd{};
        atEnd.Offset = 0xFFFFFFFF;
        atEnd.OffsetHigh = 0xFFFFFFFF;
        DWORD written = 0;
        if (!WriteFile(reinterpret_cast<HANDLE>(handle), data + done,
                       static_cast<DWORD>(size - done), &written, &atEnd) ||
            written == 0)
            return false;
        done += written;
    }
    return true;
}

// The address alone: naming its module would take the loader's lock, which
// the crashed thread may hold.
void appendFrameDirect(std::intptr_t handle, void* frame) {
    char text[32];
    SignalSafeText line(text, sizeof text);
    line.add("[").addHex(reinterpret_cast<std::uintptr_t>(frame)).add("]\r\n");
    appendDirect(handle, line.text(), line.size());
}

unsigned long long currentThreadId() { return GetCurrentThreadId(); }

void pauseMicros(long micros) { Sleep(static_cast<DWORD>(micros < 1000 ? 1 : micros / 1000)); }

CrashWake::CrashWake() {
    static_assert(sizeof(HANDLE) <= sizeof(storage), "storage too small for a HANDLE");
    HANDLE semaphore = CreateSemaphoreA(nullptr, 0, LONG_MAX, nullptr);
    *reinterpret_cast<HANDLE*>(storage) = semaphore;
    valid = semaphore != nullptr;
}

CrashWake::~CrashWake() {
    if (valid) CloseHandle(semaphoreIn(storage));
}

void CrashWake::post() {
    if (valid) ReleaseSemaphore(semaphoreIn(storage), 1, nullptr);
}

bool CrashWake::wait(int millis) {
    return valid &&
           WaitForSingleObject(semaphoreIn(storage), static_cast<DWORD>(millis)) == WAIT_OBJECT_0;
}

}  // namespace platform
}  // namespace logmgr
