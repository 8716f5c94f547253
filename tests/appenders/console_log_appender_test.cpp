/*
 * Tests the console appender by capturing standard output around each writeLog call and comparing
 * it with the expected text. A fixed clock and the fixture's UTC setup make the time field always
 * the same. The first test checks the default pattern, a configured one, and copies of it, with
 * severities padded to seven characters and 600 shown as UNKNOWN. The second has four threads
 * print at once and checks that every line arrives whole and only once.
 */
#include "logmgr/console_log_appender.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

using nsCLog::eSeverity;

namespace {

long long fixedClock() { return 1772851845; }  // Sat Mar 07 2026 02:50:45 UTC

class ConsoleTest : public ::testing::Test {
protected:
    // Runs before each test; the expected times assume the fixed clock is rendered in UTC,
    // whatever the machine's zone.
    void SetUp() override { testsupport::useUtcTime(); }

    // What the appender prints on the process's standard output.
    static std::string printed(CConsoleLogAppender& appender, int severity,
                               const std::string& message) {
        testing::internal::CaptureStdout();
        bool written = appender.writeLog(static_cast<eSeverity>(severity), message);
        // Capture must end before the result is checked, so the function returns only what
        // writeLog printed.
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(written);
        return out;
    }
};

}  // namespace

TEST_F(ConsoleTest, PrintsTheLineAndANewline) {
    CConsoleLogAppender byDefault;
    byDefault.setClock(fixedClock);
    CConsoleLogAppender configured("Billing", "%d %t | %s | %e | %m");
    configured.setClock(fixedClock);
    // The copy and the assignee get no setClock of their own, yet their cases expect the fixed
    // time and the "Billing" name, so both must carry over from the copied appender.
    CConsoleLogAppender copied(configured);
    CConsoleLogAppender assigned;
    assigned = configured;

    struct Case {
        CConsoleLogAppender* appender;
        int severity;
        const char* message;
        const char* expected;
    } cases[] = {
        // The default pattern has no blank between the time and the first bar.
        {&byDefault, 300, "disk low", "Mar 07 2026 02:50:45| Zephra | WARN    | disk low\n"},
        {&byDefault, 200, "", "Mar 07 2026 02:50:45| Zephra | INFO    | \n"},
        // Newlines inside the message are printed unchanged.
        {&byDefault, 400, "one\ntwo\n", "Mar 07 2026 02:50:45| Zephra | ERROR   | one\ntwo\n\n"},
        {&configured, 500, "down", "Mar 07 2026 02:50:45 | Billing | FATAL   | down\n"},
        {&copied, 100, "c", "Mar 07 2026 02:50:45 | Billing | DEBUG   | c\n"},
        {&assigned, 600, "a", "Mar 07 2026 02:50:45 | Billing | UNKNOWN | a\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(printed(*c.appender, c.severity, c.message), c.expected);
}

// Each line leaves in one insertion, so lines from several threads never tear.
TEST_F(ConsoleTest, LinesFromSeveralThreadsStayWhole) {
    CConsoleLogAppender appender("S", "%s|%m");
    const int kThreads = 4, kLines = 300;
    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&appender, t] {
            for (int i = 0; i < kLines; ++i)
                appender.writeLog(nsCLog::SEVERITY_INFO,
                                  "thread" + std::to_string(t) + "-line" + std::to_string(i));
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::istringstream out(testing::internal::GetCapturedStdout());

    std::set<std::string> seen;
    for (std::string line; std::getline(out, line);) {
        // A torn or interleaved line would not start with the "S|thread" prefix that the "%s|%m"
        // pattern gives.
        ASSERT_EQ(line.rfind("S|thread", 0), 0u) << line;
        seen.insert(line);
    }
    // 4 × 300 = 1200 distinct lines means none was lost or merged into another.
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
}
