// The level and target words zplog accepts, and the protocol keywords they
// stand for.
#pragma once

#include <string>

namespace zplog {

// Case-insensitive: debug, info, warn, warning, error, fatal, each also with
// the "zplog_" prefix. Sets the keyword (e.g. "ZPLOG_WARN") and returns true,
// or returns false for any other word.
bool levelKeywordFor(const std::string& word, std::string& keyword);

// Case-insensitive: file, syslog (alias journal), each also with the
// "zplog_" prefix. Gives "ZPLOG_FILE" or "ZPLOG_SYSLOG".
bool targetKeywordFor(const std::string& word, std::string& keyword);

}  // namespace zplog
