// Console events as stop requests. The handler runs on a thread of its
// own; it only records the event and wakes the main thread, which shuts
// the service down. For close, logoff and shutdown the system ends the
// process as soon as the handler returns, so the handler waits (bounded)
// until the main thread has finished.
#include "platform/tools/stop_requests.h"

#include <windows.h>

#include <atomic>

#include "platform/tools/child_process.h"

namespace logmgr {
namespace platform {
namespace tools {

const char kHowToStop[] = "Ctrl-C or Ctrl-Break";

namespace {

// The system allows about 5 s after a close event before it ends the process.
const DWORD kShutdownAllowanceMs = 5000;
// A child on the same console got the same event; this long it may take to end.
const DWORD kChildEndingGraceMs = 1000;

HANDLE stopRequested = nullptr;  // auto-reset: one wake-up per request
HANDLE shutdownDone = nullptr;   // manual-reset: stays set
std::atomic<DWORD> lastEvent{CTRL_C_EVENT};
std::atomic<bool> ending{false};

bool endsProcess(DWORD event) {
    return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

BOOL WINAPI onConsoleEvent(DWORD event) {
    lastEvent = event;
    if (endsProcess(event)) ending = true;
    SetEvent(stopRequested);
    if (endsProcess(event)) WaitForSingleObject(shutdownDone, kShutdownAllowanceMs);
    return TRUE;
}

HANDLE childHandle(const ChildProcess* child) {
    if (child == nullptr || child->waitHandle() == -1) return nullptr;
    return reinterpret_cast<HANDLE>(child->waitHandle());
}

Request stopRequest(HANDLE child) {
    Request request;
    request.kind = RequestKind::Stop;
    request.code = static_cast<int>(lastEvent.load());
    request.reachedChild = true;
    request.processEnding = ending;
    if (request.processEnding && child != nullptr) WaitForSingleObject(child, kChildEndingGraceMs);
    return request;
}

}  // namespace

void prepareForRequests() {
    stopRequested = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    shutdownDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // A parent that started logmgrd in a new process group turned Ctrl-C
    // off for it (and for the child, which inherits the setting).
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

Request waitForRequest(const ChildProcess* child) {
    HANDLE handles[2] = {stopRequested, childHandle(child)};
    DWORD count = handles[1] != nullptr ? 2 : 1;
    DWORD woken = WaitForMultipleObjects(count, handles, FALSE, INFINITE);
    if (woken == WAIT_OBJECT_0 + 1) {
        Request request;
        request.kind = RequestKind::ChildEnded;
        return request;
    }
    Request request = stopRequest(handles[1]);
    // A wait that fails would fail again: stop instead of spinning.
    if (woken != WAIT_OBJECT_0) request.processEnding = true;
    return request;
}

void shutdownFinished() {
    if (shutdownDone != nullptr) SetEvent(shutdownDone);
}

}  // namespace tools
}  // namespace platform
}  // namespace logmgr
