#include "command_line.h"

namespace logmgr {
namespace platform {
namespace tools {

std::string quoteArgument(const std::string& word) {
    if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) return word;
    std::string quoted = "\"";
    std::string::size_type backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote: there each one is doubled,
        // and one more escapes the quote itself.
        if (c == '"') backslashes = backslashes * 2 + 1;
        quoted.append(backslashes, '\\');
        quoted.push_back(c);
        backslashes = 0;
    }
    // Before the closing quote too.
    quoted.append(backslashes * 2, '\\');
    quoted.push_back('"');
    return quoted;
}

std::string commandLine(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty()) line.push_back(' ');
        line += quoteArgument(word);
    }
    return line;
}

}  // namespace tools
}  // namespace platform
}  // namespace logmgr
