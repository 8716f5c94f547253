// The port file: logmgrd --port-file publishes the service's port, and
// zplog finds the service through it when neither -p nor ZPLOGPORT names
// one; a file left behind by a service that ended is said to be stale.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "service_daemon.h"
#include "support/test_support.h"
#include "tool_process.h"
#include "zplog_to_service.h"

using namespace toolstest;
using testsupport::readBytes;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

ToolResult zplogWith(const std::vector<std::string>& args, const Environment& environment,
                     const std::string& outputDir) {
    std::vector<std::string> argv = {zplogPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return runTool(argv, outputDir, environment);
}

Environment withPortFileVariable(const std::string& path) {
    Environment environment = withoutPort();
    environment.set["ZPLOGPORT_FILE"] = path;
    return environment;
}

}  // namespace

// The number replaces what the file held (a whole number, nothing of the
// old content, no temporary file left beside it); zplog reaches the service
// through --port-file and through ZPLOGPORT_FILE. Once the service is gone
// without a chance to clean up, the file it left is reported, not waited on.
TEST(PortFile, ClientsFindTheServiceThroughIt) {
    TempDir dir;
    const std::string runDir = dir.file("run");
    const std::string portFile = logmgr::platform::joinPath(runDir, "port");
    ASSERT_TRUE(logmgr::platform::makeDirectory(runDir));
    writeFile(portFile, "12345 left over from an older service, longer than a number\n");
    ServiceDaemon service(dir.path(), {"--port-file", portFile});
    ASSERT_TRUE(service.ready()) << service.banner();

    EXPECT_EQ(readBytes(portFile), std::to_string(service.port) + "\n");
    std::vector<std::string> names;
    ASSERT_TRUE(logmgr::platform::listDirectory(runDir, names));
    EXPECT_EQ(names, std::vector<std::string>{"port"});
    EXPECT_NE(service.banner().find("logmgrd: port file "), std::string::npos) << service.banner();

    ToolResult byOption = zplogWith({"--port-file", portFile, "found through --port-file"},
                                    withoutPort(), dir.path());
    EXPECT_EQ(byOption.status, 0) << byOption.err;
    ToolResult byVariable =
        zplogWith({"found through ZPLOGPORT_FILE"}, withPortFileVariable(portFile), dir.path());
    EXPECT_EQ(byVariable.status, 0) << byVariable.err;
    EXPECT_EQ(
        messagesWith(service.logFile, "found through", 2),
        (std::vector<std::string>{"found through --port-file", "found through ZPLOGPORT_FILE"}));

    service.kill();
    ASSERT_TRUE(testsupport::fileExists(portFile));
    ToolResult stale =
        zplogWith({"--port-file", portFile, "nobody hears this"}, withoutPort(), dir.path());
    EXPECT_EQ(stale.status, 1);
    EXPECT_NE(stale.err.find("service not running: the port file " + portFile +
                             " names ZPLOGPORT=" + std::to_string(service.port)),
              std::string::npos)
        << stale.err;
}

// -p and ZPLOGPORT come before any port file, even one that is stale.
TEST(PortFile, PortOptionAndVariableComeFirst) {
    TempDir dir;
    ServiceDaemon service(dir.path());
    ASSERT_TRUE(service.ready()) << service.banner();
    const std::string staleFile = dir.file("stale-port");
    writeFile(staleFile, std::to_string(unusedServicePort()) + "\n");

    ToolResult byOption =
        zplogWith({"-p", std::to_string(service.port), "--port-file", staleFile, "the option wins"},
                  withoutPort(), dir.path());
    EXPECT_EQ(byOption.status, 0) << byOption.err;
    Environment published = withPortFileVariable(staleFile);
    published.unset.clear();
    published.set["ZPLOGPORT"] = std::to_string(service.port);
    ToolResult byVariable =
        zplogWith({"--port-file", staleFile, "ZPLOGPORT wins"}, published, dir.path());
    EXPECT_EQ(byVariable.status, 0) << byVariable.err;
    EXPECT_EQ(messagesWith(service.logFile, "wins", 2),
              (std::vector<std::string>{"the option wins", "ZPLOGPORT wins"}));
    finishService(service);
}

// What zplog says for each kind of useless port file: none at all is as if
// no port were known (bad usage); one without a number, or with the number
// of a port nobody listens on, means the service cannot be reached.
TEST(PortFile, UselessPortFilesAreExplained) {
    TempDir dir;
    struct Case {
        std::string content;  // empty: no file
        int status;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"", 2, "no port known"},
        {"not a number\n", 1, "holds no port number"},
        {"131072\n", 1, "holds no port number"},  // the low 16 bits are 0
        {"99900 99901\n", 1, "holds no port number"},
        {std::to_string(unusedServicePort()) + "\n", 1, "service not running"},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string portFile = dir.file("port-" + std::to_string(++index));
        if (!c.content.empty()) writeFile(portFile, c.content);
        ToolResult result = zplogWith({"message"}, withPortFileVariable(portFile), dir.path());
        EXPECT_EQ(result.status, c.status) << c.content;
        EXPECT_NE(result.err.find(c.expected), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(portFile), std::string::npos) << result.err;
    }
}
