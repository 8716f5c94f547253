// Linux: sigaction handlers on an alternate stack; the crash is handed on by
// putting back the action that was there before and delivering the signal
// again.
#include "platform/crash_signals.h"

#include <execinfo.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

#include "platform/signal_safe_text.h"

namespace logmgr {
namespace platform {

namespace {

struct CaughtSignal {
    int number;
    const char* name;
    bool fault;
    bool installed;
    struct sigaction previous;
};

CaughtSignal caught[] = {
    {SIGSEGV, "SIGSEGV", true, false, {}}, {SIGBUS, "SIGBUS", true, false, {}},
    {SIGILL, "SIGILL", true, false, {}},   {SIGFPE, "SIGFPE", true, false, {}},
    {SIGABRT, "SIGABRT", true, false, {}}, {SIGTERM, "SIGTERM", false, false, {}},
    {SIGINT, "SIGINT", false, false, {}},  {SIGHUP, "SIGHUP", false, false, {}},
};

std::atomic<CrashCallback> crashCallback{nullptr};
// The thread whose crash is being handled; 0 while none is.
std::atomic<long> handlingThread{0};
CrashEvent event;

// Big enough for the unwinder and the callback; a stack overflow leaves
// none of the thread's own stack to run on.
constexpr std::size_t kAltStackSize = 64 * 1024;
alignas(16) char altStack[kAltStackSize];
bool altStackInstalled = false;

// How long a second crashing thread waits for the first to finish before
// it hands its own crash on.
constexpr long kOtherCrashWaitMicros = 5 * 1000 * 1000;

CaughtSignal* find(int number) {
    for (CaughtSignal& entry : caught)
        if (entry.number == number) return &entry;
    return nullptr;
}

const char* codeName(int signal, int code) {
    switch (signal) {
        case SIGSEGV:
            if (code == SEGV_MAPERR) return "SEGV_MAPERR";
            if (code == SEGV_ACCERR) return "SEGV_ACCERR";
            break;
        case SIGBUS:
            if (code == BUS_ADRALN) return "BUS_ADRALN";
            if (code == BUS_ADRERR) return "BUS_ADRERR";
            if (code == BUS_OBJERR) return "BUS_OBJERR";
            break;
        case SIGFPE:
            if (code == FPE_INTDIV) return "FPE_INTDIV";
            if (code == FPE_INTOVF) return "FPE_INTOVF";
            if (code == FPE_FLTDIV) return "FPE_FLTDIV";
            if (code == FPE_FLTINV) return "FPE_FLTINV";
            break;
        case SIGILL:
            if (code == ILL_ILLOPC) return "ILL_ILLOPC";
            if (code == ILL_ILLOPN) return "ILL_ILLOPN";
            if (code == ILL_PRVOPC) return "ILL_PRVOPC";
            break;
        default: break;
    }
    return nullptr;
}

// A signal the kernel raised for a faulting instruction comes back when the
// handler returns; one sent by a process (kill, raise, abort) does not.
bool raisedByFault(const CaughtSignal& entry, const siginfo_t* info) {
    return entry.fault && entry.number != SIGABRT && info && info->si_code > 0;
}

void describe(const CaughtSignal& entry, const siginfo_t* info) {
    SignalSafeText text(event.cause, sizeof event.cause);
    text.add(entry.name).add(" (signal ").addDecimal(entry.number);
    const char* code = info ? codeName(entry.number, info->si_code) : nullptr;
    if (code && raisedByFault(entry, info)) text.add(", ").add(code);
    text.add(")");
    if (raisedByFault(entry, info)) {
        text.add(" at address ").addHex(reinterpret_cast<std::uintptr_t>(info->si_addr));
    } else if (info && info->si_code <= 0) {
        text.add(" sent by process ").addDecimal(info->si_pid);
    }
    text.add(" in thread ").addDecimal(static_cast<long long>(currentThreadId()));
}

// Puts back the action that was there before and lets the signal take it.
void handOn(const CaughtSignal& entry, const siginfo_t* info) {
    sigaction(entry.number, &entry.previous, nullptr);
    // Blocked while this handler runs, the signal sent again is delivered
    // to the restored action as soon as the handler returns; a fault comes
    // back by itself when the instruction runs again.
    if (!raisedByFault(entry, info)) raise(entry.number);
}

// The instruction the signal interrupted, where this architecture tells.
void* interruptedAt(const void* context) {
    const ucontext_t* state = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return reinterpret_cast<void*>(state->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    return reinterpret_cast<void*>(state->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
    return reinterpret_cast<void*>(state->uc_mcontext.pc);
#else
    (void)state;
    return nullptr;
#endif
}

// The stack from the interrupted instruction outwards: the handler's own
// frames and the system's signal trampoline are left out.
void captureStack(const void* context) {
    event.frameCount = backtrace(event.frames, kMaxCrashFrames);
    void* interrupted = context ? interruptedAt(context) : nullptr;
    int first = 0;
    while (first < event.frameCount && event.frames[first] != interrupted) ++first;
    if (first == event.frameCount) return;
    for (int i = first; i < event.frameCount; ++i) event.frames[i - first] = event.frames[i];
    event.frameCount -= first;
}

void waitForOtherCrash() {
    for (long waited = 0; waited < kOtherCrashWaitMicros; waited += 1000) pauseMicros(1000);
}

void onSignal(int number, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    CaughtSignal* entry = find(number);
    if (!entry) return;
    long self = static_cast<long>(currentThreadId());
    long none = 0;
    if (handlingThread.compare_exchange_strong(none, self)) {
        describe(*entry, info);
        event.fault = entry->fault;
        event.frameCount = 0;
        if (entry->fault) captureStack(context);
        CrashCallback callback = crashCallback.load();
        if (callback) callback(event);
    } else if (none != self) {
        // Another thread's crash is being written; it ends the process.
        waitForOtherCrash();
    }
    handOn(*entry, info);
    errno = savedErrno;
}

bool isDefaultAndUnblocked(int number) {
    struct sigaction current;
    if (sigaction(number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return false;
    sigset_t blocked;
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    return sigismember(&blocked, number) == 0;
}

bool install(CaughtSignal& entry) {
    struct sigaction action {};
    action.sa_sigaction = onSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    entry.installed = sigaction(entry.number, &action, &entry.previous) == 0;
    return entry.installed;
}

void installAltStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;
    stack_t ours{};
    ours.ss_sp = altStack;
    ours.ss_size = kAltStackSize;
    altStackInstalled = sigaltstack(&ours, nullptr) == 0;
}

void removeAltStack() {
    stack_t current{};
    if (!altStackInstalled || sigaltstack(nullptr, &current) != 0) return;
    if (current.ss_sp == altStack && !(current.ss_flags & SS_ONSTACK)) {
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
    }
    altStackInstalled = false;
}

}  // namespace

bool installCrashHandlers(CrashCallback callback, bool terminations) {
    // The unwinder is loaded on its first use, which allocates: never inside
    // a handler.
    void* warmUp[2];
    backtrace(warmUp, 2);
    crashCallback.store(callback);
    handlingThread.store(0);
    installAltStack();
    bool any = false;
    for (CaughtSignal& entry : caught) {
        if (entry.installed) continue;
        if (!entry.fault && (!terminations || !isDefaultAndUnblocked(entry.number))) continue;
        any = install(entry) || any;
    }
    return any;
}

void removeCrashHandlers() {
    for (CaughtSignal& entry : caught) {
        if (!entry.installed) continue;
        struct sigaction current;
        if (sigaction(entry.number, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) &&
            current.sa_sigaction == onSignal)
            sigaction(entry.number, &entry.previous, nullptr);
        entry.installed = false;
    }
    removeAltStack();
    crashCallback.store(nullptr);
}

void keepTerminationSignalsAway() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

std::vector<std::string> describeFrames(const void* const* frames, int count) {
    std::vector<std::string> lines;
    if (count <= 0) return lines;
    char** symbols = backtrace_symbols(const_cast<void* const*>(frames), count);
    for (int i = 0; i < count; ++i) {
        if (symbols) {
            lines.emplace_back(symbols[i]);
        } else {
            char hex[32];
            SignalSafeText text(hex, sizeof hex);
            text.addHex(reinterpret_cast<std::uintptr_t>(frames[i]));
            lines.emplace_back(hex);
        }
    }
    std::free(symbols);
    return lines;
}

bool appendDirect(std::intptr_t handle, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(static_cast<int>(handle), data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void appendFrameDirect(std::intptr_t handle, void* frame) {
    // Writes the description and a line feed.
    backtrace_symbols_fd(&frame, 1, static_cast<int>(handle));
}

unsigned long long currentThreadId() {
    return static_cast<unsigned long long>(syscall(SYS_gettid));
}

void pauseMicros(long micros) {
    timespec pause{micros / 1000000, (micros % 1000000) * 1000};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

CrashWake::CrashWake() {
    static_assert(sizeof(sem_t) <= sizeof(storage), "storage too small for sem_t");
    valid = sem_init(new (storage) sem_t, 0, 0) == 0;
}

CrashWake::~CrashWake() {
    if (valid) sem_destroy(reinterpret_cast<sem_t*>(storage));
}

void CrashWake::post() {
    if (valid) sem_post(reinterpret_cast<sem_t*>(storage));
}

bool CrashWake::wait(int millis) {
    if (!valid) return false;
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    long long nanos = deadline.tv_nsec + static_cast<long long>(millis) * 1000000LL;
    deadline.tv_sec += static_cast<time_t>(nanos / 1000000000LL);
    deadline.tv_nsec = static_cast<long>(nanos % 1000000000LL);
    sem_t* semaphore = reinterpret_cast<sem_t*>(storage);
    int rc;
    while ((rc = sem_clockwait(semaphore, CLOCK_MONOTONIC, &deadline)) != 0 && errno == EINTR) {
    }
    return rc == 0;
}

}  // namespace platform
}  // namespace logmgr
