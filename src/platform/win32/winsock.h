// Winsock start-up shared by the Windows back-end's socket files.
#pragma once

namespace logmgr {
namespace platform {

// Starts Winsock 2.2 the first time it is called; true when it runs. Never
// cleaned up: the process's end releases it, and a DLL may not call
// WSACleanup while being unloaded.
bool ensureWinsock();

}  // namespace platform
}  // namespace logmgr
