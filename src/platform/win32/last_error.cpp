/*
 * Passes the thread's Win32 last-error code through as a plain int and back.
 */
#include "platform/last_error.h"

#include <windows.h>

namespace logmgr {
namespace platform {

int lastError() { return static_cast<int>(GetLastError()); }

void setLastError(int error) { SetLastError(static_cast<DWORD>(error)); }

}  // namespace platform
}  // namespace logmgr
