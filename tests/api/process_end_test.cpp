// A host's process ends without LogMgrFini in each way its system can
// deliver (the table in <system>_process_end_cases.cpp). Every record it
// queued must be in the file once and in order, with its last FATAL record;
// a crash or a signal adds the library's FATAL record naming the cause (and
// the stack); and the process must end as it would without the crash
// handler: the same status, within a deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "process_end_cases.h"
#include "support/test_support.h"
#include "tools/tool_process.h"

namespace processend {
// Test names and failure messages show the way, not the bytes.
void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.way; }
}  // namespace processend

namespace {

using processend::Ending;

const int kRecords = 10000;
const char kLastWords[] = "last words";
const char kLibraryRecord[] = "The process";
// Far above the crash handler's own 2 s bound and the 3 s bound of a
// process's end: reaching it means a hang.
const std::chrono::seconds kDeadline(60);

struct Outcome {
    bool ended = false;
    int status = -1;
    std::vector<std::string> messages;
};

Outcome runHost(const std::string& way, bool crashHandler, const testsupport::TempDir& dir,
                const std::string& subdir) {
    const std::string logDir = dir.file(subdir);
    toolstest::ToolProcess host({processend::endingHostPath(), way, logDir,
                                 crashHandler ? "true" : "false", std::to_string(kRecords)},
                                dir.path());
    Outcome outcome;
    outcome.ended = host.waitExit(outcome.status, kDeadline);
    outcome.messages = testsupport::messagesIn(logmgr::platform::joinPath(logDir, "Zephra.log"));
    return outcome;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::size_t indexOf(const std::vector<std::string>& messages, const std::string& prefix) {
    for (std::size_t i = 0; i < messages.size(); ++i)
        if (startsWith(messages[i], prefix)) return i;
    return messages.size();
}

// "" when the messages named "<name> N" count 1, 2, 3 ... without a gap or
// a repeat, at least `atLeast` of them; otherwise what is wrong.
std::string sequenceProblem(const std::vector<std::string>& messages, const std::string& name,
                            long atLeast) {
    long expected = 1;
    for (const std::string& message : messages) {
        if (!startsWith(message, name + " ")) continue;
        if (message != name + " " + std::to_string(expected))
            return "expected '" + name + " " + std::to_string(expected) + "', found '" + message +
                   "'";
        ++expected;
    }
    if (expected - 1 < atLeast)
        return "only " + std::to_string(expected - 1) + " of the " + std::to_string(atLeast) +
               " '" + name + "' records";
    return "";
}

void expectEveryRecord(const std::vector<std::string>& messages) {
    EXPECT_EQ("", sequenceProblem(messages, "record", kRecords));
    const std::size_t last = indexOf(messages, kLastWords);
    ASSERT_LT(last, messages.size()) << "the host's FATAL record is missing";
    EXPECT_GT(last, indexOf(messages, "record " + std::to_string(kRecords)));
}

void expectCause(const Ending& ending, const std::vector<std::string>& messages) {
    const std::size_t cause = indexOf(messages, kLibraryRecord);
    if (!ending.cause) {
        EXPECT_EQ(cause, messages.size()) << "unexpected: " << messages[cause];
        return;
    }
    ASSERT_LT(cause, messages.size()) << "no FATAL record names the cause";
    EXPECT_TRUE(startsWith(messages[cause], ending.cause)) << messages[cause];
    EXPECT_EQ(indexOf(std::vector<std::string>(messages.begin() + cause + 1, messages.end()),
                      kLibraryRecord),
              messages.size() - cause - 1)
        << "the cause is written twice";
    if (!ending.stack) return;
    ASSERT_LT(cause + 1, messages.size());
    EXPECT_TRUE(startsWith(messages[cause + 1], "Stack frame 0: ")) << messages[cause + 1];
    if (!ending.crashingFunction) return;
    bool named = false;
    for (std::size_t i = cause + 1; i < messages.size(); ++i)
        named = named || messages[i].find(ending.crashingFunction) != std::string::npos;
    EXPECT_TRUE(named) << "no stack frame names " << ending.crashingFunction;
}

#if defined(__SANITIZE_THREAD__)
const bool kThreadSanitizer = true;
#else
const bool kThreadSanitizer = false;
#endif

// ThreadSanitizer runs a thread of its own (a host never loses its last
// thread under it) and delivers a signal sent to one thread at a moment of
// its own choosing.
bool deliverableHere(const std::string& way) {
    return !kThreadSanitizer || (way != "last-thread" && way != "crash-in-queue-thread");
}

class ProcessEndTest : public ::testing::TestWithParam<Ending> {};

TEST_P(ProcessEndTest, KeepsEveryRecordAndEndsAsWithoutTheHandler) {
    const Ending& ending = GetParam();
    if (!deliverableHere(ending.way)) GTEST_SKIP() << "not deliverable under ThreadSanitizer";
    testsupport::TempDir dir;
    const Outcome without = runHost(ending.way, false, dir, "without");
    const Outcome with = runHost(ending.way, true, dir, "with");
    ASSERT_TRUE(without.ended && with.ended) << "the host did not end within the deadline";
    EXPECT_EQ(with.status, without.status);

    if (ending.everyRecord) expectEveryRecord(with.messages);
    expectCause(ending, with.messages);
    if (std::string(ending.way) == "crash-while-logging") {
        EXPECT_EQ("", sequenceProblem(with.messages, "t1", 0));
        EXPECT_EQ("", sequenceProblem(with.messages, "t2", 0));
    }
    // Switched off, no handler runs: nothing names a cause.
    EXPECT_EQ(indexOf(without.messages, kLibraryRecord), without.messages.size());
}

std::string wayName(const ::testing::TestParamInfo<Ending>& info) {
    std::string name = info.param.way;
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Ways, ProcessEndTest, ::testing::ValuesIn(processend::systemEndings()),
                         wayName);

}  // namespace
