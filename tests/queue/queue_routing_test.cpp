// Routing of records by target and threshold to the log file and the event
// log (the systemd journal), read back from both.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "log/diagnostic_tags.h"
#include "queue_harness.h"

using namespace queuetest;
using testsupport::waitFor;

namespace {

struct Expected {
    std::string message;
    bool inFile;
    bool inJournal;
};

// Waits until every record expected in the journal is there, then checks
// that each expected one is there once and no other is there at all.
void expectJournal(const std::vector<Expected>& records, long long since) {
    if (!testsupport::eventLogCanBeRead()) return;
    std::vector<std::string> entries;
    waitFor([&] {
        entries = testsupport::eventLogRecordsSince(since);
        for (const Expected& r : records)
            if (r.inJournal && countContaining(entries, r.message) == 0) return false;
        return true;
    });
    for (const Expected& r : records)
        EXPECT_EQ(countContaining(entries, r.message), r.inJournal ? 1 : 0) << r.message;
}

void expectFile(const std::vector<Expected>& records, const std::vector<std::string>& file) {
    std::vector<std::string> wanted;
    for (const Expected& r : records)
        if (r.inFile) wanted.push_back(r.message);
    // Same records, once each, in the order pushed.
    EXPECT_EQ(file, wanted);
}

}  // namespace

// Written-out outcomes, not recomputed: each row is one record and where it
// must land. Severities sit just below and at each threshold.
struct Routed {
    int target;
    int severity;
    bool inFile;
    bool inJournal;
};

TEST(QueueRouting, TargetsAgainstBothThresholds) {
    struct Config {
        const char* name;
        int syslogThreshold;
        int logfileThreshold;
        std::vector<Routed> rows;
    } configs[] = {
        // TARGET_BOTH between the thresholds reaches only the file...
        {"file-lower",
         300,
         200,
         {{1000, 199, false, false},
          {1000, 200, true, false},
          {1000, 299, true, false},
          {1000, 300, true, true},
          {900, 100, false, false},
          {900, 199, false, false},
          {900, 200, true, false},
          {800, 299, false, false},
          {800, 300, false, true},
          {800, 500, false, true}}},
        // ...or only the event log.
        {"syslog-lower",
         200,
         400,
         {{1000, 199, false, false},
          {1000, 200, false, true},
          {1000, 399, false, true},
          {1000, 400, true, true},
          {900, 399, false, false},
          {900, 400, true, false},
          {900, 500, true, false},
          {800, 100, false, false},
          {800, 199, false, false},
          {800, 200, false, true}}},
        // Everything not negative passes; the comparison is signed.
        {"zero",
         0,
         0,
         {{1000, -1, false, false},
          {1000, 0, true, true},
          {1000, 1, true, true},
          {900, -1, false, false},
          {900, 0, true, false},
          {800, -1, false, false},
          {800, 0, false, true},
          {800, 500, false, true}}},
    };
    for (const Config& config : configs) {
        SCOPED_TRACE(config.name);
        QueueHarness h;
        h.build(config.syslogThreshold, config.logfileThreshold);
        h.startThread();
        const long long since = static_cast<long long>(std::time(nullptr));
        const std::string tag = uniqueTag(config.name);

        std::vector<Expected> records;
        for (const Routed& row : config.rows) {
            // Delimited so that no marker is a prefix of another.
            std::string message =
                tag + "/t" + std::to_string(row.target) + "/s" + std::to_string(row.severity) + "/";
            records.push_back({message, row.inFile, row.inJournal});
            h.queue->push(record(row.target, row.severity, message));
        }
        h.stopThread();

        expectFile(records, h.fileMessages());
        expectJournal(records, since);
    }
}

TEST(QueueRouting, UnknownTargetsAreWrittenNowhereAndSilently) {
    QueueHarness h;
    h.build(0, 0);
    h.startThread();
    const long long since = static_cast<long long>(std::time(nullptr));
    const std::string tag = uniqueTag("unknown");

    std::vector<Expected> records;
    std::vector<std::string> unknown;
    for (int t : {0, 1, 2, 3, 799, 801, 899, 901, 999, 1001, -800}) {
        std::string message = tag + "/t" + std::to_string(t) + "/";
        unknown.push_back(message);
        records.push_back({message, false, false});
        h.queue->push(record(t, 500, message));
    }
    // A record after them that reaches both outputs: once it is there, the
    // others have had their chance.
    std::string sentinel = tag + "/sentinel/";
    records.push_back({sentinel, true, true});
    h.queue->push(record(1000, 500, sentinel));
    h.stopThread();

    expectFile(records, h.fileMessages());
    expectJournal(records, since);
    // The only diagnostic about each is its push line.
    std::vector<std::string> diag = h.diagLines();
    const int targets[] = {0, 1, 2, 3, 799, 801, 899, 901, 999, 1001, -800};
    for (size_t i = 0; i < unknown.size(); ++i) {
        std::vector<std::string> about;
        for (const std::string& line : diag)
            if (line.find(unknown[i]) != std::string::npos) about.push_back(line);
        EXPECT_EQ(about, std::vector<std::string>{"LogMgr:DEBUG " LOGMGR_TAG_QUEUED " - 500|" +
                                                  std::to_string(targets[i]) + "|" + unknown[i]});
    }
}
