// Reads entries back from the running systemd-journald, byte-exact.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace journaltest {

using Entry = std::map<std::string, std::string>;

// Where the journal daemon listens and stores its files.
extern const char kJournalSocket[];
extern const char kJournalDirectory[];

// True when a journald is listening on kJournalSocket.
bool journalRunning();

// Every entry matching FIELD=VALUE, oldest first, with all fields exactly as
// stored (values holding newlines or binary bytes included). `directory`
// names another journal's files (a journald of its own namespace).
std::vector<Entry> readEntries(const std::string& field, const std::string& value,
                               const std::string& directory = kJournalDirectory);

// Polls the journal until at least `count` entries match, within the deadline.
std::vector<Entry> waitForEntries(const std::string& field, const std::string& value, size_t count,
                                  const std::string& directory = kJournalDirectory);

// A SYSLOG_IDENTIFIER no earlier run has used.
std::string uniqueIdentifier(const std::string& tag);

}  // namespace journaltest

namespace testsupport {

// MESSAGE fields of the service's journal entries (identifier "Zephra")
// that contain the marker, oldest first.
std::vector<std::string> journalMessagesContaining(const std::string& marker);

}  // namespace testsupport
