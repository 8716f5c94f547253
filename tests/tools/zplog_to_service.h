// zplog sending to a running logmgrd, and reading back what arrived.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "service_daemon.h"
#include "support/test_support.h"
#include "tool_process.h"

namespace toolstest {

// This process's environment without ZPLOGPORT, and with ZPLOGPORT_FILE
// naming a file that does not exist: no port is known unless given.
Environment withoutPort();

// A candidate port number that nothing listens on.
int unusedServicePort();

// The messages of the log lines that contain the marker, once `count` of
// them are there (or what is there when the deadline passes).
std::vector<std::string> messagesWith(const std::string& logFile, const std::string& marker,
                                      std::size_t count);

// The seven-character severity names of the lines that contain the marker.
std::vector<std::string> severitiesWith(const std::string& logFile, const std::string& marker);

class ZplogToService : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(service.ready()) << service.banner(); }
    void TearDown() override { finishService(service); }

    // zplog -p <service's port> with the arguments; standard input holds
    // the content (none when empty).
    ToolResult zplog(std::vector<std::string> args,
                     const std::string& stdinContent = std::string());

    testsupport::TempDir dir;
    ServiceDaemon service{dir.path()};
    int inputs = 0;
};

}  // namespace toolstest
