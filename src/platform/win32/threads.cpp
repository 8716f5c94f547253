#include "platform/threads.h"

#include <windows.h>


namespace logmgr {
namespace platform {

// winpthreads' mutexes already spin in user space before they wait on a
// kernel object.
int initShortHoldMutex(pthread_mutex_t& mutex) { return pthread_mutex_init(&mutex, nullptr); }

// SetThreadDescription exists from Windows 10 1607 on; looked up, so that
// the library still loads on older systems.
void nameThisThread(const char* name) {
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    FARPROC found = kernel ? GetProcAddress(kernel, "SetThreadDescription") : nullptr;
    if (!found) return;
    wchar_t wide[16];
    int i = 0;
    for (; name[i] && i < 15; ++i) wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(name[i]));
    wide[i] = L'\0';
    reinterpret_cast<SetDescription>(reinterpret_cast<void*>(found))(GetCurrentThread(), wide);
}


}  // namespace platform
}  // namespace logmgr
