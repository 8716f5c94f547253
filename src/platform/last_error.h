// The reason for a failed platform call, and the rule by which every
// platform header reports failure:
//
// A call that can fail returns false, or, when it returns something else,
// the failure value it names (-1, kNoSocket, a null pointer,
// WaitEnd::kFailed). The reason is then lastError(), read at once on the
// same thread, unless the call says that the system gives none. A call whose
// reason is meant for a person (registering an event source, the tools'
// calls) hands it back as text in an `error` argument instead.
//
// Values that answer a question are not failures: an error code asked for
// (pendingError), or "cannot tell" where a call names it so.
#pragma once

namespace logmgr {
namespace platform {

// The calling thread's last error: errno on Linux, GetLastError() (which
// Winsock's errors share) on Windows. After a failed thread or wait call,
// the pthread error code.
int lastError();

// Sets what lastError() returns, for a call whose failure the system
// reports otherwise (a pthread call returns its code).
void setLastError(int error);

}  // namespace platform
}  // namespace logmgr
