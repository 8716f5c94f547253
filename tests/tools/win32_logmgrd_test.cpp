// logmgrd cases for what only Windows has: a command run by cmd.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service_daemon.h"
#include "support/test_support.h"
#include "tool_process.h"

using namespace toolstest;
using testsupport::TempDir;

// The child inherits ZPLOGPORT (cmd expands it), its messages are all
// written by the time logmgrd exits, and logmgrd exits with the child's
// exit code, all 32 bits of it.
TEST(LogmgrdChild, PassesThePortAndReturnsTheChildsExitCode) {
    struct Case {
        std::string code;
        int status;
    };
    const std::vector<Case> cases = {{"0", 0}, {"3", 3}, {"300", 300}};
    for (const Case& c : cases) {
        TempDir dir;
        ToolResult result =
            runLogmgrd(dir.path(), {"enableLogMgrDebug=true", "--", "cmd", "/d", "/c", "zplog",
                                    "child", "sees", "%ZPLOGPORT%", "&&", "exit", c.code});
        EXPECT_EQ(result.status, c.status) << result.err;
        std::string port = bannerPort(result.err);
        ASSERT_FALSE(port.empty()) << result.err;
        EXPECT_EQ(messagesOf(logPath(dir.path(), "Zephra.log")),
                  std::vector<std::string>{"child sees " + port});
        EXPECT_TRUE(finalisedCleanly(dir.path()));
    }
}
