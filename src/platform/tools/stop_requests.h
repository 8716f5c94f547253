// What logmgrd waits for while the service runs: a request to stop, the end
// of the command it runs, or a request for the service's counters. The
// requests are taken synchronously by the main thread, which then shuts the
// service down itself, so everything queued is written.
//
// Linux: SIGINT, SIGTERM and SIGHUP stop, SIGCHLD tells of the child's end,
// SIGUSR1 asks for the counters; all are blocked in every thread and taken
// with sigwaitinfo.
// Windows: Ctrl-C, Ctrl-Break, closing the console, logoff and shutdown
// stop (through a console control handler). There is no request for the
// counters: logmgrd prints them when it stops.
// Errors (platform/last_error.h): a failed call returns false or the failure
// value it names; lastError(), or the `error` text a call takes, says why.
#pragma once

namespace logmgr {
namespace platform {
namespace tools {

class ChildProcess;

enum class RequestKind { Stop, ChildEnded, Statistics };

struct Request {
    RequestKind kind = RequestKind::Stop;
    // True when the same request already reached the child: a terminal's
    // Ctrl-C goes to the whole foreground process group, and a Windows
    // console event to every process on the console. False when another
    // process sent it to logmgrd alone.
    bool reachedChild = false;
    // True when the system ends this process shortly after the request
    // (Windows: console closed, logoff, shutdown): there is no time to wait
    // for a child.
    bool processEnding = false;
    // The system's code for the request (signal number, console event).
    int code = 0;
};

// How a user stops logmgrd, for its start-up message.
extern const char kHowToStop[];

// Sets up the requests. Call it before any thread starts: on Linux the
// threads inherit the blocked signals.
void prepareForRequests();

// Waits for the next request; with a child, also for its end.
Request waitForRequest(const ChildProcess* child);

// Tells that the service has shut down after a stop request, so that a
// system waiting to end the process may go on.
void shutdownFinished();

}  // namespace tools
}  // namespace platform
}  // namespace logmgr
