// Windows' Event Log is not read back by the suite (see the header).
#include "support/event_log_records.h"

namespace testsupport {

bool eventLogCanBeRead() { return false; }

std::vector<std::string> eventLogRecordsSince(long long) { return {}; }

}  // namespace testsupport
