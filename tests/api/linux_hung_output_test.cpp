// An output that hangs must not hold a host's process at its end. The log
// file here is a pipe that nobody reads, held open by the test: once its
// buffer is full, the queue thread's write never returns, as on a frozen
// file system. The process must still end, as it would without the
// handler, within the bounds of its end (3 s) and of a crash (2 s).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "process_end_cases.h"
#include "support/test_support.h"
#include "tools/tool_process.h"

namespace {

// Far above both bounds: reaching it means a hang.
const std::chrono::seconds kDeadline(60);

class UnreadPipe {
public:
    explicit UnreadPipe(const std::string& path) {
        if (mkfifo(path.c_str(), 0600) == 0) fd = open(path.c_str(), O_RDWR | O_NONBLOCK);
    }
    ~UnreadPipe() {
        if (fd >= 0) close(fd);
    }
    bool ready() const { return fd >= 0; }

private:
    int fd = -1;
};

int endWithHungOutput(const std::string& way, bool crashHandler, const testsupport::TempDir& dir) {
    const std::string logDir = dir.file(crashHandler ? "with" : "without");
    mkdir(logDir.c_str(), 0700);
    UnreadPipe pipe(logDir + "/Zephra.log");
    EXPECT_TRUE(pipe.ready());
    toolstest::ToolProcess host(
        {processend::endingHostPath(), way, logDir, crashHandler ? "true" : "false", "10000"},
        dir.path());
    int status = -1;
    EXPECT_TRUE(host.waitExit(status, kDeadline)) << way << " hangs behind the output";
    return status;
}

class HungOutputTest : public ::testing::TestWithParam<const char*> {};

TEST_P(HungOutputTest, TheProcessStillEndsAsWithoutTheHandler) {
    testsupport::TempDir dir;
    const int without = endWithHungOutput(GetParam(), false, dir);
    const int with = endWithHungOutput(GetParam(), true, dir);
    EXPECT_EQ(with, without);
}

INSTANTIATE_TEST_SUITE_P(Ways, HungOutputTest,
                         ::testing::Values("return", "exit", "segv-main", "sigterm-default"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
