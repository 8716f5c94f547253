// The ways a host's process can end without LogMgrFini, as the ending host
// (hosts/ending_host.cpp) plays them, and what the log must show after each.
// Each system lists the ways it can deliver.
#pragma once

#include <string>
#include <vector>

namespace processend {

struct Ending {
    const char* way;
    // The start of the library's own FATAL record naming the cause; null
    // where the library sees no cause (a normal end, a host's own handler).
    const char* cause;
    // Whether the crashing thread's stack follows the cause, and a text one
    // of its frames must hold (null: any frames will do).
    bool stack;
    const char* crashingFunction;
    // False where the queue thread cannot write any more (it crashed, or
    // a crash left its lock held): only the cause is then written, straight
    // to the file.
    bool everyRecord;
};

// The ending host program, and this system's table.
std::string endingHostPath();
const std::vector<Ending>& systemEndings();

}  // namespace processend
