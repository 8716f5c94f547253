/*
 * Supplies the Linux table of ways the ending host can end, with what the log must show after
 * each. process_end_test runs one test per row: it starts the program at endingHostPath with the
 * row's way and compares each run's log against the row's fields. The table is built once, on the
 * first call, as a function-local static.
 */
#include "process_end_cases.h"

namespace processend {

// The path is fixed when the tests are built, because LOGMGR_BINARY_DIR is pasted in by the
// preprocessor.
std::string endingHostPath() { return LOGMGR_BINARY_DIR "/tests/ending_host"; }

const std::vector<Ending>& systemEndings() {
    // Shared by every row whose crash is a SIGSEGV at a mapped-address fault, so they all expect
    // the same cause text.
    static const char* const kFault = "The process crashed: SIGSEGV (signal 11, SEGV_MAPERR)";
    // Fields in order are way, cause, stack, crashingFunction and everyRecord. Only the last two
    // rows set everyRecord to false. Their cause must still be present and unique.
    static const std::vector<Ending> endings = {
        {"return", nullptr, false, nullptr, true},
        {"exit", nullptr, false, nullptr, true},
        {"last-thread", nullptr, false, nullptr, true},
        {"abort", "The process crashed: SIGABRT (signal 6) sent by process", true, "abort", true},
        {"segv-main", kFault, true, "crashInThisFunction", true},
        {"segv-thread", kFault, true, "crashInThisFunction", true},
        {"stack-overflow", kFault, true, "recurseForever", true},
        {"crash-while-logging", kFault, true, "crashInThisFunction", true},
        {"sigterm-default",
         "The process was told to terminate: SIGTERM (signal 15) sent by process", false, nullptr,
         true},
        {"sigterm-host-handler", nullptr, false, nullptr, true},
        {"crash-holding-queue-lock", kFault, true, "crashInThisFunction", false},
        {"crash-in-queue-thread", "The process crashed: SIGSEGV (signal 11) sent by process", true,
         "runQueueMgr", false},
    };
    return endings;
}

}  // namespace processend
