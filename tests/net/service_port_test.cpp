// The client's helper that finds a running service: ZPLOGPORT first, else
// the port file, whose number must name a port someone listens on.
#include "logmgr/service_port.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "net_test_support.h"
#include "platform/file_system.h"
#include "support/test_support.h"

using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Sets a variable for one test and puts the old state back.
class ScopedVariable {
public:
    ScopedVariable(const std::string& name, const char* value) : name(name) {
        const char* old = std::getenv(name.c_str());
        hadValue = old != nullptr;
        if (hadValue) oldValue = old;
        if (value)
            testsupport::setEnvironment(name, value);
        else
            testsupport::unsetEnvironment(name);
    }
    ~ScopedVariable() {
        if (hadValue)
            testsupport::setEnvironment(name, oldValue);
        else
            testsupport::unsetEnvironment(name);
    }

private:
    std::string name;
    bool hadValue = false;
    std::string oldValue;
};

}  // namespace

// A port file naming a listening port gives that port; ZPLOGPORT, when
// set, is taken without looking at any file.
TEST(ServicePort, PublishedPortComesFirstThenThePortFile) {
    TempDir dir;
    nettest::RawListener listener;
    const std::string portFile = dir.file("port");
    writeFile(portFile, std::to_string(listener.port()) + "\n");
    ScopedVariable file("ZPLOGPORT_FILE", portFile.c_str());

    int port = 0;
    std::string error;
    {
        ScopedVariable published("ZPLOGPORT", nullptr);
        EXPECT_EQ(nsSocket::portFilePath(), portFile);
        ASSERT_TRUE(nsSocket::findServicePort(port, error)) << error;
        EXPECT_EQ(port, listener.port());
    }
    {
        ScopedVariable published("ZPLOGPORT", "99950");
        ASSERT_TRUE(nsSocket::findServicePort(port, error)) << error;
        EXPECT_EQ(port, 99950);
    }
}

// Without ZPLOGPORT_FILE the system service's file is read.
TEST(ServicePort, DefaultPortFileIsTheSystemServices) {
    ScopedVariable file("ZPLOGPORT_FILE", nullptr);
    const std::string tail = std::string("logmgr") + logmgr::platform::kPathSeparator + "port";
    const std::string path = nsSocket::portFilePath();
    ASSERT_GT(path.size(), tail.size());
    EXPECT_EQ(path.substr(path.size() - tail.size()), tail);
}

// Each kind of useless file is refused with its reason, at once.
TEST(ServicePort, UselessPortFilesAreRefusedWithTheirReason) {
    TempDir dir;
    struct Case {
        std::string content;  // empty: no file
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"", "service not running: there is no port file"},
        {"\n", "holds no port number"},
        {"port 99900\n", "holds no port number"},
        {"0\n", "holds no port number"},
        {"65536\n", "holds no port number"},  // TCP port 0
        {std::string(100, '1'), "holds no port number"},
        {std::to_string(nettest::freeTcpPort()) + "\n", "service not running: the port file"},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string portFile = dir.file("port-" + std::to_string(++index));
        if (!c.content.empty()) writeFile(portFile, c.content);
        int port = -1;
        std::string error;
        EXPECT_FALSE(nsSocket::readPortFile(portFile, port, error)) << c.content;
        EXPECT_EQ(port, -1);
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_NE(error.find(portFile), std::string::npos) << error;
    }
}
