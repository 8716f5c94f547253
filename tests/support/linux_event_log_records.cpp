// The journal's entries as JSON, one object per line, through journalctl.
#include <cstdio>

#include "support/event_log_records.h"

namespace testsupport {

bool eventLogCanBeRead() { return true; }

std::vector<std::string> eventLogRecordsSince(long long since) {
    std::vector<std::string> entries;
    // The query starts one second before `since`, so entries from that second are kept, and error
    // output is discarded so only JSON lines come through the pipe.
    std::string command = "journalctl -D /run/log/journal -o json --no-pager --since=@" +
                          std::to_string(since - 1) + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return entries;
    std::string current;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        for (size_t i = 0; i < n; ++i) {
            // Each line feed ends one entry; text after the last line feed is never pushed, so a
            // cut-off final object is dropped.
            if (buffer[i] == '\n') {
                entries.push_back(current);
                current.clear();
            } else {
                current.push_back(buffer[i]);
            }
        }
    }
    pclose(pipe);
    return entries;
}

}  // namespace testsupport
