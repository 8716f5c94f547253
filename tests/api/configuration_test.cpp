/*
 * Checks readConfiguration, which turns a key/value map and a base directory into a Configuration.
 * Absent keys, empty values and keys in another case all take the defaults. String values are kept
 * verbatim, maxBackupIndex parses like atoi, and the two switches turn on only for three spellings
 * of true. The queue-bound keys are parsed strictly: an unreadable value keeps its default and
 * adds one sentence to problems.
 */
#include "api/configuration.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file_system.h"

using logmgr::api::Configuration;
using logmgr::api::readConfiguration;

namespace {

// The system's separator: "/" on Linux, "\\" on Windows.
const std::string sep = logmgr::platform::kPathSeparator;

}  // namespace

TEST(Configuration, EmptyMapGivesTheDefaults) {
    // The default logDir is the base directory joined to "log" with the system separator.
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
    // "SOURCE" shows that key lookup is case-sensitive, and "colour" that unknown keys change
    // nothing here.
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
    // No trimming or checking is done: the leading space of " info" survives and "ZPLOG_WARN" is
    // taken as it stands.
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
    // Leading blanks and one sign are accepted, reading stops at the first non-digit, no digits
    // gives 0, and an out-of-range value is clamped to the int limits, as in "99999999999" giving
    // 2147483647.
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{"12abc", 12},
                 {"abc", 0},
                 {"  3", 3},
                 {"-2", -2},
                 {"+5", 5},
                 {"0", 0},
                 {"007", 7},
                 {"99999999999", 2147483647},
                 {"-99999999999", -2147483647 - 1},
                 {" ", 0}};
    for (const Case& k : cases)
        EXPECT_EQ(readConfiguration({{"maxBackupIndex", k.text}}, "/b").maxBackupIndex, k.expected)
            << k.text;
}

TEST(Configuration, DiagnosticSwitchIsOnOnlyForThreeSpellings) {
    struct Case {
        const char* text;
        bool on;
    } cases[] = {{"true", true}, {"TRUE", true}, {"True", true},   {"tRUE", false},
                 {"yes", false}, {"1", false},   {"true ", false}, {"false", false}};
    for (const Case& k : cases) {
        EXPECT_EQ(readConfiguration({{"enableLogMgrDebug", k.text}}, "/b").enableLogMgrDebug, k.on)
            << k.text;
        // Both switches share the same rule, so each spelling is checked against each of them.
        EXPECT_EQ(readConfiguration({{"alertStderr", k.text}}, "/b").alertStderr, k.on) << k.text;
    }
}

// The queue-bound keys: what reads, and that anything else falls back to
// the default with one sentence saying so.
TEST(Configuration, QueueBoundValuesReadOrFallBack) {
    // 256 MiB, which is 268435456, so the first case sets exactly the default and must still count
    // as readable.
    const std::size_t kDefault = 256u * 1024u * 1024u;
    // Each row sets one key; the other two expected fields hold their defaults: policy not DROP,
    // wait 1000 ms, size kDefault.
    struct Case {
        const char* key;
        const char* text;
        std::size_t maxBytes;
        bool drop;
        long waitMs;
        bool readable;
    } cases[] = {
        {"maxQueueBytes", "268435456", kDefault, false, 1000, true},
        {"maxQueueBytes", "0", 0, false, 1000, true},
        {"maxQueueBytes", "1", 1, false, 1000, true},
        {"maxQueueBytes", "64k", 65536, false, 1000, true},
        {"maxQueueBytes", "3M", 3u * 1024u * 1024u, false, 1000, true},
        {"maxQueueBytes", "1G", 1024u * 1024u * 1024u, false, 1000, true},
        {"maxQueueBytes", "-1", kDefault, false, 1000, false},
        {"maxQueueBytes", "1.5M", kDefault, false, 1000, false},
        {"maxQueueBytes", "12MB", kDefault, false, 1000, false},
        {"maxQueueBytes", "M", kDefault, false, 1000, false},
        {"maxQueueBytes", " 5", kDefault, false, 1000, false},
        {"maxQueueBytes", "99999999999999999999", kDefault, false, 1000, false},
        {"maxQueueBytes", "99999999999999G", kDefault, false, 1000, false},
        {"queueFullPolicy", "wait", kDefault, false, 1000, true},
        {"queueFullPolicy", "Drop", kDefault, true, 1000, true},
        {"queueFullPolicy", "block", kDefault, false, 1000, false},
        {"queueFullPolicy", "drop ", kDefault, false, 1000, false},
        {"queueFullWaitMs", "0", kDefault, false, 0, true},
        {"queueFullWaitMs", "250", kDefault, false, 250, true},
        {"queueFullWaitMs", "2147483647", kDefault, false, 2147483647L, true},
        {"queueFullWaitMs", "2147483648", kDefault, false, 1000, false},
        {"queueFullWaitMs", "-5", kDefault, false, 1000, false},
        {"queueFullWaitMs", "1s", kDefault, false, 1000, false},
    };
    for (const Case& k : cases) {
        // Labels any failure inside this iteration with the key=text under test.
        SCOPED_TRACE(std::string(k.key) + "=" + k.text);
        Configuration c = readConfiguration({{k.key, k.text}}, "/b");
        EXPECT_EQ(c.queueBound.maxQueueBytes, k.maxBytes);
        EXPECT_EQ(c.queueBound.queueFullPolicy == QueueBound::DROP, k.drop);
        EXPECT_EQ(c.queueBound.queueFullWaitMs, k.waitMs);
        // ASSERT rather than EXPECT, so problems[0] is never read when the count is wrong.
        ASSERT_EQ(c.problems.size(), k.readable ? 0u : 1u);
        if (!k.readable) {
            // The message must begin with the key, the value and " is not ", at offset 0.
            EXPECT_EQ(c.problems[0].find(std::string(k.key) + "=" + k.text + " is not "), 0u)
                << c.problems[0];
        }
    }
    // With no keys at all there are no problems.
    EXPECT_TRUE(readConfiguration({}, "/b").problems.empty());
}
