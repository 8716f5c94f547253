// A Windows command line from separate words. A Windows program receives
// one string and splits it itself; the C runtime's rules (those of
// CommandLineToArgvW) give back the words below exactly.
// Errors (platform/last_error.h): a failed call returns false or the failure
// value it names; lastError(), or the `error` text a call takes, says why.
#pragma once

#include <string>
#include <vector>

namespace logmgr {
namespace platform {
namespace tools {

// The word as the runtime reads it back: left bare when it has no blank or
// quote, else quoted, with quotes and the backslashes before a quote (or
// before the closing quote) escaped by backslashes.
std::string quoteArgument(const std::string& word);

// The words quoted and joined by spaces.
std::string commandLine(const std::vector<std::string>& words);

}  // namespace tools
}  // namespace platform
}  // namespace logmgr
