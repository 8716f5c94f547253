#include "platform/threads.h"

#include <windows.h>

#include "platform/pthread_result.h"

namespace logmgr {
namespace platform {

// winpthreads' mutexes already spin in user space before they wait on a
// kernel object.
bool initShortHoldMutex(pthread_mutex_t& mutex) {
    return pthreadSucceeded(pthread_mutex_init(&mutex, nullptr));
}

// SetThreadDescription exists from Windows 10 1607 on; looked up, so that
// the library still loads on older systems.
void nameThisThread(const char* name) {
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    FARPROC found = kernel ? GetProcAddress(kernel, "SetThreadDescription") : nullptr;
    if (!found) return;
    wchar_t wide[16];
    int i = 0;
    for (; name[i] && i < 15; ++i)
        wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(name[i]));
    wide[i] = L'\0';
    reinterpret_cast<SetDescription>(reinterpret_cast<void*>(found))(GetCurrentThread(), wide);
}

ThreadMark::ThreadMark() : mark(CreateMutexA(nullptr, FALSE, nullptr)) {}

ThreadMark::~ThreadMark() {
    if (mark) CloseHandle(static_cast<HANDLE>(mark));
}

bool ThreadMark::hold() {
    if (!mark) return false;
    const DWORD result = WaitForSingleObject(static_cast<HANDLE>(mark), INFINITE);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

void ThreadMark::letGo() {
    if (mark) ReleaseMutex(static_cast<HANDLE>(mark));
}

// Windows abandons a mutex whose owner ends; the next wait learns it from
// WAIT_ABANDONED and owns it.
bool ThreadMark::takeOverFromEndedHolder() {
    if (!mark) return false;
    const DWORD result = WaitForSingleObject(static_cast<HANDLE>(mark), 0);
    if (result == WAIT_ABANDONED) return true;
    if (result == WAIT_OBJECT_0) ReleaseMutex(static_cast<HANDLE>(mark));
    return false;
}

}  // namespace platform
}  // namespace logmgr
