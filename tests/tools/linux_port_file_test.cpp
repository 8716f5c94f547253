// The port file across a service's stop, which on Linux a test can ask for
// with a signal: the file goes with the service that wrote it, and only
// with that one.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "service_daemon.h"
#include "support/test_support.h"
#include "tool_process.h"
#include "zplog_to_service.h"

using namespace toolstest;
using testsupport::fileExists;
using testsupport::readBytes;
using testsupport::TempDir;

// Stopped, the service removes its file, and zplog is left with no port
// known rather than a stale one.
TEST(PortFileStop, StoppedServiceTakesItsFileAlong) {
    TempDir dir;
    const std::string portFile = dir.file("port");
    ServiceDaemon service(dir.path(), {"--port-file", portFile});
    ASSERT_TRUE(service.ready()) << service.banner();
    ASSERT_TRUE(fileExists(portFile));
    EXPECT_EQ(service.stop(SIGTERM), 0);
    EXPECT_FALSE(fileExists(portFile));
    ToolResult result = runTool({zplogPath(), "--port-file", portFile, "after the stop"},
                                dir.path(), withoutPort());
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("no port known"), std::string::npos) << result.err;
}

// A second service given the same path takes it over; the first one,
// stopping, leaves the second one's number in place.
TEST(PortFileStop, AServiceRemovesOnlyItsOwnNumber) {
    TempDir first, second, shared;
    const std::string portFile = shared.file("port");
    ServiceDaemon older(first.path(), {"--port-file", portFile});
    ASSERT_TRUE(older.ready()) << older.banner();
    ServiceDaemon newer(second.path(), {"--port-file", portFile});
    ASSERT_TRUE(newer.ready()) << newer.banner();
    ASSERT_NE(older.port, newer.port);
    EXPECT_EQ(readBytes(portFile), std::to_string(newer.port) + "\n");

    EXPECT_EQ(older.stop(SIGTERM), 0);
    EXPECT_EQ(readBytes(portFile), std::to_string(newer.port) + "\n");
    EXPECT_EQ(newer.stop(SIGTERM), 0);
    EXPECT_FALSE(fileExists(portFile));
}
