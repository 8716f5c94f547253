// A fixture that runs the whole service through the public entry points in
// a temporary log directory, with the diagnostic log on.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "logmgr/api.h"
#include "support/test_support.h"

namespace testsupport {

class ServiceTest : public ::testing::Test {
protected:
    void TearDown() override { LogMgrFini(); }

    // Starts the service logging into dir(); extra keys override.
    bool start(std::map<std::string, std::string> extra = {}) {
        std::map<std::string, std::string> config = {{"logDir", dir.path()},
                                                     {"enableLogMgrDebug", "true"}};
        for (auto& kv : extra) config[kv.first] = kv.second;
        return LogMgrInit(config, dir.path());
    }

    static std::string publishedPort() {
        const char* value = std::getenv("ZPLOGPORT");
        return value ? value : "";
    }

    std::string logFile() const { return dir.file("Zephra.log"); }
    std::string diagnosticFile() const { return dir.file("ZPLogMgrDebug.log"); }

    TempDir dir;
};

}  // namespace testsupport
