/*
 * Checks how CLogAppender::formatMessage turns a pattern into a log line. A test subclass whose
 * writeLog does nothing exposes the formatting alone, the fixture switches rendering to UTC, and a
 * fixed or test-controlled clock installed with setClock supplies the time. The cases cover the
 * default pattern and source, seven-character severity names, zero-padded date fields, the order
 * and first-occurrence rule of token replacement, a fresh clock reading on every call, copies
 * keeping the source, and formatting from several threads at once.
 */
#include "logmgr/log_appender.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

using nsCLog::eSeverity;

namespace {

// A concrete appender that only renders.
class RenderingAppender : public CLogAppender {
public:
    using CLogAppender::CLogAppender;
    // writeLog is the one override needed to make the class concrete; it reports success without
    // writing, so only formatting is exercised.
    bool writeLog(eSeverity, std::string) override { return true; }
};

// The tests render in UTC so that the calendar values below are exact.
class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::useUtcTime(); }
};

long long fixedClock() { return 1772851845; }    // Sat Mar 07 2026 02:50:45 UTC
long long newYearClock() { return 1767225601; }  // Thu Jan 01 2026 00:00:01 UTC

// The output string is preloaded with other text, so each exact expectation also shows that
// formatMessage replaces the whole string rather than appending to it. The severity is taken as an
// int and cast so that tests can pass codes outside the enum, such as 0 or 250.
std::string render(CLogAppender& appender, int severity, const std::string& message) {
    std::string line = "previous content";
    EXPECT_TRUE(appender.formatMessage(static_cast<eSeverity>(severity), message, line));
    return line;
}

}  // namespace

TEST_F(LayoutTest, DefaultAndQueuePatterns) {
    RenderingAppender byDefault;
    byDefault.setClock(fixedClock);
    // The default pattern has no space between the time and the bar, unlike the queue-style
    // pattern below, which is why the two expected lines differ by one space.
    EXPECT_EQ(byDefault.pattern, "%d %t| %s | %e | %m");
    EXPECT_EQ(byDefault.getSource(), "Zephra");
    EXPECT_EQ(render(byDefault, 300, "disk low"),
              "Mar 07 2026 02:50:45| Zephra | WARN    | disk low");

    RenderingAppender queueStyle("Billing", "%d %t | %s | %e | %m");
    queueStyle.setClock(fixedClock);
    EXPECT_EQ(render(queueStyle, 200, "ok"), "Mar 07 2026 02:50:45 | Billing | INFO    | ok");
}

TEST_F(LayoutTest, SeverityNamesAreSevenCharacters) {
    RenderingAppender appender("S", "%e|");
    struct Case {
        int severity;
        const char* name;
    } cases[] = {{100, "DEBUG  "}, {200, "INFO   "}, {300, "WARN   "}, {400, "ERROR  "},
                 {500, "FATAL  "}, {0, "UNKNOWN"},   {600, "UNKNOWN"}, {250, "UNKNOWN"}};
    // Each name is padded to seven characters. Codes that are not one of the five severities, such
    // as 0, 250 or 600, render as UNKNOWN.
    for (const Case& c : cases)
        EXPECT_EQ(render(appender, c.severity, ""), std::string(c.name) + "|");
}

TEST_F(LayoutTest, ZeroPaddedCalendarFields) {
    RenderingAppender appender("S", "%d %t");
    appender.setClock(newYearClock);
    // One second past midnight on the first day of the month checks that month, day, hour, minute
    // and second are all zero-padded to two digits.
    EXPECT_EQ(render(appender, 100, ""), "Jan 01 2026 00:00:01");
}

TEST_F(LayoutTest, TokenReplacementRules) {
    struct Case {
        const char* pattern;
        const char* source;
        const char* message;
        const char* expected;
    } cases[] = {
        // No tokens: copied unchanged.
        {"plain text", "S", "m", "plain text"},
        // Only the first occurrence of a token is replaced.
        {"%m and %m", "S", "msg", "msg and %m"},
        {"%e %e", "S", "m", "INFO    %e"},
        // The message goes in last: tokens inside it stay literal.
        {"%s: %m", "S", "%d %t %s %m %e", "S: %d %t %s %m %e"},
        // The source goes in before "%m" is searched: its "%m" takes the message.
        {"[%s] %m", "src%m", "hello", "[srchello] %m"},
        // Tokens replaced before the source stay literal inside it.
        {"%s %d", "a%d%t%e", "m", "a%d%t%e Mar 07 2026"},
        // An empty message leaves the text before "%m".
        {"%s | %m", "S", "", "S | "},
    };
    for (const Case& c : cases) {
        RenderingAppender appender(c.source, c.pattern);
        appender.setClock(fixedClock);
        // Every case uses severity 200, so any %e that gets replaced becomes INFO padded to seven
        // characters. The pattern is streamed on failure to name the case.
        EXPECT_EQ(render(appender, 200, c.message), c.expected) << c.pattern;
    }
}

TEST_F(LayoutTest, EveryCallReadsTheClock) {
    // A static local lets the lambda reach it without a capture, and changes made between calls
    // then show whether each format reads the clock again.
    static long long now;
    now = 1772851845;
    RenderingAppender appender("S", "%t");
    appender.setClock([] { return now; });
    EXPECT_EQ(render(appender, 200, ""), "02:50:45");
    now += 1;
    EXPECT_EQ(render(appender, 200, ""), "02:50:46");
    // Adding 3600 seconds moves the hour from 02 to 03 and leaves minutes and seconds unchanged.
    now += 3600;
    EXPECT_EQ(render(appender, 200, ""), "03:50:46");
}

TEST_F(LayoutTest, SourceAndCopies) {
    RenderingAppender appender("first", "%s");
    std::string renamed = "second";
    EXPECT_TRUE(appender.setSource(renamed));
    EXPECT_EQ(appender.getSource(), "second");
    // Copy construction and copy assignment both carry the renamed source, not the one given at
    // construction.
    RenderingAppender copy(appender);
    RenderingAppender assigned;
    assigned = appender;
    EXPECT_EQ(render(copy, 200, ""), "second");
    EXPECT_EQ(render(assigned, 200, ""), "second");
}

TEST_F(LayoutTest, ConcurrentFormattingFromSeveralThreads) {
    RenderingAppender appender("S", "%d %t | %s | %e | %m");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&appender, t] {
            for (int i = 0; i < 2000; ++i) {
                std::string message = std::to_string(t) + ":" + std::to_string(i);
                std::string line;
                appender.formatMessage(nsCLog::SEVERITY_INFO, message, line);
                ASSERT_EQ(line.substr(line.size() - message.size()), message);
                // The 20 characters are the date and time, as in "Mar 07 2026 02:50:45". Then come
                // " | ", the one-character source, " | ", the seven-character severity and " | "
                // before the message. A line torn by a concurrent call would break either the
                // length or the suffix.
                ASSERT_EQ(line.size(), 20u + 3 + 1 + 3 + 7 + 3 + message.size());
            }
        });
    }
    for (std::thread& th : threads) th.join();
}
