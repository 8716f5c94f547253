// The parts of ToolProcess every system shares.
#include "tool_process.h"

#include <atomic>

#include "platform/file_system.h"
#include "support/test_support.h"

namespace toolstest {

void ToolProcess::setOutputPaths(const std::string& outputDir) {
    // One counter shared by every instance and thread, incremented before use, gives distinct
    // names: process1.out, process2.err, and so on.
    static std::atomic<int> counter{0};
    std::string name = logmgr::platform::joinPath(outputDir, "process" + std::to_string(++counter));
    outPath = name + ".out";
    errPath = name + ".err";
}

// The file is read anew on each call, so a running child's output so far is returned.
std::string ToolProcess::out() const { return testsupport::readFile(outPath); }
std::string ToolProcess::err() const { return testsupport::readFile(errPath); }

ToolResult runTool(const std::vector<std::string>& argv, const std::string& outputDir,
                   const Environment& environment, const std::string& stdinFile) {
    ToolResult result;
    ToolProcess process(argv, outputDir, environment, stdinFile);
    // Output is read only if the process ended in time; otherwise status stays -1 and out and err
    // stay empty.
    if (process.waitExit(result.status)) {
        result.out = process.out();
        result.err = process.err();
    }
    return result;
}

}  // namespace toolstest
