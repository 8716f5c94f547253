// Windows: the C runtime's exit table for a normal end, and the library's
// unload for an end that skips it (ExitProcess), by which time the system
// has ended every other thread.
#include "platform/process_end.h"

#include <windows.h>
#include <tlhelp32.h>

#include <atomic>
#include <cstdlib>

namespace logmgr {
namespace platform {

namespace {

ProcessEndHook unloadHook = nullptr;

bool listed(unsigned long long id, const unsigned long long* ids, int count) {
    for (int i = 0; i < count; ++i)
        if (ids[i] == id) return true;
    return false;
}

bool threadRuns(DWORD id) {
    HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!thread) return false;
    DWORD code = 0;
    const bool runs = GetExitCodeThread(thread, &code) && code == STILL_ACTIVE;
    CloseHandle(thread);
    return runs;
}

// The hook must stay mapped until the process ends: the library is pinned.
void pinModuleOf(ProcessEndHook hook) {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCSTR>(hook), &module);
}

}  // namespace

// A DLL's own atexit table runs only at its unload, after the system has
// ended the queue thread. The process's table in msvcrt runs in exit(),
// while every thread still runs: the hook goes there.
bool callAtProcessEnd(ProcessEndHook hook) {
    static std::atomic<bool> registered{false};
    if (registered.exchange(true)) return true;
    using OnExit = _onexit_t(__cdecl*)(_onexit_t);
    HMODULE runtime = GetModuleHandleA("msvcrt.dll");
    FARPROC onExit = runtime ? GetProcAddress(runtime, "_onexit") : nullptr;
    if (!onExit) return std::atexit(hook) == 0;
    pinModuleOf(hook);
    return reinterpret_cast<OnExit>(reinterpret_cast<void*>(onExit))(
               reinterpret_cast<_onexit_t>(reinterpret_cast<void*>(hook))) != nullptr;
}

void callAtUnloadOnExit(ProcessEndHook hook) { unloadHook = hook; }

bool threadEnded(unsigned long long id) { return !threadRuns(static_cast<DWORD>(id)); }

bool onlyTheseThreadsLive(const unsigned long long* ids, int count) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    const DWORD process = GetCurrentProcessId();
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    bool othersEnded = true;
    for (BOOL more = Thread32First(snapshot, &entry); more && othersEnded;
         more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != process || listed(entry.th32ThreadID, ids, count)) continue;
        othersEnded = !threadRuns(entry.th32ThreadID);
    }
    CloseHandle(snapshot);
    return othersEnded;
}

}  // namespace platform
}  // namespace logmgr

// Under the loader lock, after the system has ended every other thread:
// the hook may neither wait for a thread nor load a library.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && reserved != nullptr && logmgr::platform::unloadHook)
        logmgr::platform::unloadHook();
    return TRUE;
}
