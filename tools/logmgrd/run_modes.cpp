/*
 * Runs logmgrd's main loop while the service is up. Both loops block in waitForRequest and
 * dispatch on the kind of request, printing the counters for a statistics request.
 * runUntilStopRequest waits with no child, while runCommand waits on the child process it starts.
 */
#include "run_modes.h"

#include <cstdio>

#include "logmgr/statistics.h"
#include "platform/tools/child_process.h"
#include "platform/tools/stop_requests.h"

namespace logmgrd {

using logmgr::platform::tools::ChildProcess;
using logmgr::platform::tools::Request;
using logmgr::platform::tools::RequestKind;
using logmgr::platform::tools::waitForRequest;

namespace {

// The status when the system ends logmgrd before the child has ended.
const int STATUS_CHILD_CUT_SHORT = 1;

}  // namespace

void printStatistics() {
    std::fprintf(stderr, "logmgrd: statistics: %s\n", LogMgrFormatStats(LogMgrGetStats()).c_str());
    std::fflush(stderr);
}

void runUntilStopRequest() {
    for (;;) {
        Request request = waitForRequest(nullptr);
        if (request.kind == RequestKind::Stop) return;
        if (request.kind == RequestKind::Statistics) printStatistics();
    }
}

int runCommand(const std::vector<std::string>& command) {
    ChildProcess child;
    std::string error;
    if (!child.start(command, error)) {
        std::fprintf(stderr, "logmgrd: %s\n", error.c_str());
        return child.failedStartStatus();
    }
    int status = 0;
    for (;;) {
        Request request = waitForRequest(&child);
        // The status is returned only once reap succeeds; a ChildEnded request whose reap fails
        // leaves the loop waiting.
        if (request.kind == RequestKind::ChildEnded && child.reap(status)) return status;
        if (request.kind == RequestKind::Statistics) printStatistics();
        if (request.kind != RequestKind::Stop) continue;
        // A stop the child already received is not sent again, otherwise it is forwarded. The loop
        // then keeps waiting for the child to end unless the process itself is ending.
        if (!request.reachedChild) child.forwardStop(request);
        // Shut the service down while there is time to write what is queued.
        if (request.processEnding) return child.reap(status) ? status : STATUS_CHILD_CUT_SHORT;
    }
}

}  // namespace logmgrd
