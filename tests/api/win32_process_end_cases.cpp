#include "process_end_cases.h"

namespace processend {

std::string endingHostPath() { return LOGMGR_BINARY_DIR "/bin/ending_host.exe"; }

// Frames are named by module and offset: the host's own module must be on
// the stack of a crash in its code. How far a stack can be walked from
// abort() depends on the frame pointers of the code on it: any frame will do.
const std::vector<Ending>& systemEndings() {
    static const char* const kFault =
        "The process crashed: EXCEPTION_ACCESS_VIOLATION (code 0xc0000005) at address";
    static const std::vector<Ending> endings = {
        {"return", nullptr, false, nullptr, true},
        {"exit", nullptr, false, nullptr, true},
        {"exit-process", nullptr, false, nullptr, true},
        {"last-thread", nullptr, false, nullptr, true},
        {"abort", "The process crashed: SIGABRT (abort())", true, nullptr, true},
        {"segv-main", kFault, true, "ending_host.exe", true},
        {"segv-thread", kFault, true, "ending_host.exe", true},
        {"crash-while-logging", kFault, true, "ending_host.exe", true},
        {"crash-holding-queue-lock", kFault, true, "[0x", false},
    };
    return endings;
}

}  // namespace processend
