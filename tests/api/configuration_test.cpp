#include <gtest/gtest.h>

#include <string>

#include "api/configuration.h"
#include "platform/file_system.h"

using logmgr::api::Configuration;
using logmgr::api::readConfiguration;

namespace {

// The system's separator: "/" on Linux, "\\" on Windows.
const std::string sep = logmgr::platform::kPathSeparator;

}  // namespace

TEST(Configuration, EmptyMapGivesTheDefaults) {
    Configuration c = readConfiguration({}, "/base");
    EXPECT_EQ(c.syslogThreshold, "INFO");
    EXPECT_EQ(c.logfileThreshold, "DEBUG");
    EXPECT_EQ(c.logDir, "/base" + sep + "log");
    EXPECT_EQ(c.logFile, "Zephra.log");
    EXPECT_EQ(c.maxBackupIndex, 7);
    EXPECT_EQ(c.source, "Zephra");
    EXPECT_FALSE(c.enableLogMgrDebug);
    EXPECT_FALSE(c.alertStderr);
    EXPECT_EQ(c.listenAddress, "");  // every interface
    // The separator is always inserted.
    EXPECT_EQ(readConfiguration({}, "/base/").logDir, "/base/" + sep + "log");
}

TEST(Configuration, EmptyValuesTakeTheDefaultAndOtherKeysAreIgnored) {
    Configuration c = readConfiguration({{"syslogThreshold", ""},
                                         {"logDir", ""},
                                         {"maxBackupIndex", ""},
                                         {"source", ""},
                                         {"SOURCE", "ignored"},
                                         {"colour", "blue"}},
                                        "/b");
    EXPECT_EQ(c.syslogThreshold, "INFO");
    EXPECT_EQ(c.logDir, "/b" + sep + "log");
    EXPECT_EQ(c.maxBackupIndex, 7);
    EXPECT_EQ(c.source, "Zephra");
}

TEST(Configuration, ValuesAreTakenAsGiven) {
    Configuration c = readConfiguration({{"syslogThreshold", "ZPLOG_WARN"},
                                         {"logfileThreshold", " info"},
                                         {"logDir", "/var/x"},
                                         {"logFile", "a b.log"},
                                         {"source", "Billing"},
                                         {"listenAddress", "127.0.0.1"}},
                                        "/b");
    EXPECT_EQ(c.syslogThreshold, "ZPLOG_WARN");
    EXPECT_EQ(c.logfileThreshold, " info");
    EXPECT_EQ(c.logDir, "/var/x");
    EXPECT_EQ(c.logFile, "a b.log");
    EXPECT_EQ(c.source, "Billing");
    EXPECT_EQ(c.listenAddress, "127.0.0.1");
}

TEST(Configuration, MaxBackupIndexReadsLikeAtoi) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{"12abc", 12}, {"abc", 0},  {"  3", 3},       {"-2", -2},  {"+5", 5},
                 {"0", 0},      {"007", 7},  {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
                 {" ", 0}};
    for (const Case& k : cases)
        EXPECT_EQ(readConfiguration({{"maxBackupIndex", k.text}}, "/b").maxBackupIndex, k.expected)
            << k.text;
}

TEST(Configuration, DiagnosticSwitchIsOnOnlyForThreeSpellings) {
    struct Case {
        const char* text;
        bool on;
    } cases[] = {{"true", true}, {"TRUE", true}, {"True", true}, {"tRUE", false},
                 {"yes", false}, {"1", false},   {"true ", false}, {"false", false}};
    for (const Case& k : cases) {
        EXPECT_EQ(readConfiguration({{"enableLogMgrDebug", k.text}}, "/b").enableLogMgrDebug, k.on)
            << k.text;
        EXPECT_EQ(readConfiguration({{"alertStderr", k.text}}, "/b").alertStderr, k.on) << k.text;
    }
}
