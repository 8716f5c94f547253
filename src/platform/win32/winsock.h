// Winsock start-up shared by the Windows back-end's socket files.
// Errors (platform/last_error.h): a failed call returns false or the failure
// value it names; lastError(), or the `error` text a call takes, says why.
#pragma once

namespace logmgr {
namespace platform {

// Starts Winsock 2.2 the first time it is called; true when it runs. Never
// cleaned up: the process's end releases it, and a DLL may not call
// WSACleanup while being unloaded.
bool ensureWinsock();

}  // namespace platform
}  // namespace logmgr
