// Service behaviour that only Linux shows: events read back from the journal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "logmgr/api.h"
#include "logmgr/socket.h"
#include "support/journal_reader.h"
#include "support/service_fixture.h"
#include "support/test_support.h"

using testsupport::messageOf;
using testsupport::messagesIn;
using testsupport::readLines;
using testsupport::ServiceTest;

TEST_F(ServiceTest, TargetsRouteToTheJournalAndTheFile) {
    // Joining the process id and a steady-clock count makes the marker unique to this run. The
    // journal searches below then match only this run's records and not those left by earlier
    // runs.
    std::string marker =
        "svc-target-" + std::to_string(testsupport::processId()) + "-" +
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    // With syslogThreshold at ERROR, SYSLOG ERROR and BOTH FATAL reach the journal, while SYSLOG
    // WARN and BOTH INFO are kept out. The file keeps its own threshold, which lets both BOTH
    // records through.
    ASSERT_TRUE(start({{"syslogThreshold", "ERROR"}, {"source", "RouteTest"}}));
    logMessage(ZPLOG_LEVEL_ERROR, ZPLOG_TARGET_SYSLOG, "%s syslog error", marker.c_str());
    logMessage(ZPLOG_LEVEL_WARN, ZPLOG_TARGET_SYSLOG, "%s syslog warn", marker.c_str());
    logMessage(ZPLOG_LEVEL_FATAL, ZPLOG_TARGET_BOTH, "%s both fatal", marker.c_str());
    logMessage(ZPLOG_LEVEL_INFO, ZPLOG_TARGET_BOTH, "%s both info", marker.c_str());
    LogMgrFini();
    // Only the two BOTH-target records are in the file. Records aimed at SYSLOG alone never reach
    // it.
    EXPECT_EQ(messagesIn(logFile()),
              (std::vector<std::string>{marker + " both fatal", marker + " both info"}));
    std::vector<std::string> journal;
    // The test polls until at least two entries carry the marker. The exact size check after the
    // loop then catches any third entry.
    ASSERT_TRUE(testsupport::waitFor([&] {
        journal = testsupport::journalMessagesContaining(marker);
        return journal.size() >= 2;
    }));
    ASSERT_EQ(journal.size(), 2u);
    // The level is padded to seven characters after the source, so "ERROR" is followed by three
    // spaces before the bar.
    EXPECT_NE(journal[0].find("| RouteTest | ERROR   | " + marker + " syslog error"),
              std::string::npos);
    EXPECT_NE(journal[1].find("| RouteTest | FATAL   | " + marker + " both fatal"),
              std::string::npos);
}

// The journal entry says where a record came from: logDebugMessage's file
// and line as the journal's own CODE_FILE and CODE_LINE, and ZPLOG_REMOTE=1
// for a record sent over TCP. The text and the other fields stay as they are.
TEST_F(ServiceTest, JournalEntriesCarryCodeLocationAndRemoteOrigin) {
    const std::string marker =
        "svc-origin-" + std::to_string(testsupport::processId()) + "-" +
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    // Building the file name from the marker lets the CODE_FILE lookup below find this record
    // alone.
    const std::string codeFile = marker + ".cpp";
    ASSERT_TRUE(start({{"source", "OriginTest"}}));
    logDebugMessage(codeFile.c_str(), 4242, ZPLOG_LEVEL_ERROR, ZPLOG_TARGET_SYSLOG, "%s located",
                    marker.c_str());
    logMessage(ZPLOG_LEVEL_ERROR, ZPLOG_TARGET_SYSLOG, "%s in-process", marker.c_str());
    {
        // A TCP record reads LEVEL+TARGET+text. The block scope closes the client before
        // LogMgrFini runs.
        nsSocket::Socket client("127.0.0.1", std::atoi(publishedPort().c_str()));
        ASSERT_TRUE(client.isOpen());
        ASSERT_TRUE(client.write("ERROR+ZPLOG_SYSLOG+" + marker + " remote"));
    }
    LogMgrFini();

    // journalctl finds the located record by its file, as it would any
    // program's.
    std::vector<journaltest::Entry> located = journaltest::waitForEntries("CODE_FILE", codeFile, 1);
    ASSERT_EQ(located.size(), 1u);
    EXPECT_EQ(located[0]["CODE_LINE"], "4242");
    EXPECT_NE(located[0]["MESSAGE"].find("| OriginTest | ERROR   | " + codeFile + " | 4242 | " +
                                         marker + " located"),
              std::string::npos)
        << located[0]["MESSAGE"];
    // Neither record made in this process carries ZPLOG_REMOTE; only the TCP one does.
    EXPECT_EQ(located[0].count("ZPLOG_REMOTE"), 0u);

    std::vector<journaltest::Entry> all;
    // The entries are picked by the Zephra identifier even though the source here is OriginTest,
    // then filtered by the marker. Polling repeats until all three records have arrived.
    ASSERT_TRUE(testsupport::waitFor([&] {
        all.clear();
        for (const journaltest::Entry& entry :
             journaltest::readEntries("SYSLOG_IDENTIFIER", "Zephra"))
            if (entry.at("MESSAGE").find(marker) != std::string::npos) all.push_back(entry);
        return all.size() >= 3;
    }));
    ASSERT_EQ(all.size(), 3u);
    // These vectors are read by position, in the order the records were made: located, in-process,
    // then remote.
    const std::vector<std::string> endings = {" located", " in-process", " remote"};
    const std::vector<bool> remote = {false, false, true};
    const std::vector<bool> locatedOnly = {true, false, false};
    for (std::size_t i = 0; i < all.size(); ++i) {
        journaltest::Entry& entry = all[i];
        const std::string& message = entry["MESSAGE"];
        EXPECT_EQ(message.substr(message.size() - endings[i].size()), endings[i]) << message;
        // PRIORITY 3 is syslog's err level, expected for all three because each one was logged as
        // ERROR.
        EXPECT_EQ(entry["PRIORITY"], "3");
        // The event fields are the same whatever the origin, so only ZPLOG_REMOTE and the code
        // location tell the three records apart.
        EXPECT_EQ(entry["ZPLOG_EVENT_ID"], "4096");
        EXPECT_EQ(entry["ZPLOG_EVENT_TYPE"], "1");
        EXPECT_EQ(entry["ZPLOG_EVENT_CATEGORY"], "2");
        EXPECT_EQ(entry.count("ZPLOG_REMOTE") == 1 && entry["ZPLOG_REMOTE"] == "1", remote[i])
            << message;
        // A record carries both code-location fields or neither, and only the logDebugMessage
        // record carries them.
        EXPECT_EQ(entry.count("CODE_FILE") + entry.count("CODE_LINE"), locatedOnly[i] ? 2u : 0u)
            << message;
    }
}
