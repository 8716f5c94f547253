// Reading back what the service reported to the system event log, where the
// system allows it: the journal on Linux. Windows' Event Log cannot be read
// back under wine, where the suite runs; its records are checked from the
// Linux side (scripts/windows-eventlog-check.sh).
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// True when eventLogRecordsSince sees what the service reports.
bool eventLogCanBeRead();

// The event log's records written since `since` (seconds since the epoch),
// one text per record holding all of its fields.
std::vector<std::string> eventLogRecordsSince(long long since);

}  // namespace testsupport
