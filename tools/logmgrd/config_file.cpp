/*
 * The file is read line by line, and each setting is passed to applySetting with an origin of
 * "path:number", so warnings and errors name the line. The first malformed line stops reading and
 * leaves the settings before it already applied to the map.
 */
#include "config_file.h"

#include <fstream>

namespace logmgrd {

namespace {

// Text of blanks only becomes the empty string; otherwise the slice from the first to the last
// non-blank is kept, so "  a b \r" becomes "a b".
std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    std::string::size_type first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// One line of the file: nothing to do, a setting, or a syntax error.
bool applyLine(const std::string& rawLine, const std::string& origin, ConfigMap& config,
               std::vector<std::string>& warnings, std::string& error) {
    std::string line = trimmed(rawLine);
    if (line.empty() || line[0] == '#') return true;
    std::string::size_type equals = line.find('=');
    // A line with no '=' or with only blanks before it gets an empty key and is an error; "=x" is
    // such a line.
    std::string key = equals == std::string::npos ? std::string() : trimmed(line.substr(0, equals));
    if (key.empty()) {
        error = origin + ": expected KEY=VALUE, found '" + line + "'";
        return false;
    }
    // The value may be empty: "logDir=" stores an empty value.
    std::string warning = applySetting(config, key, trimmed(line.substr(equals + 1)), origin);
    if (!warning.empty()) warnings.push_back(warning);
    return true;
}

}  // namespace

bool readConfigFile(const std::string& path, ConfigMap& config, std::vector<std::string>& warnings,
                    std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read configuration file '" + path + "'";
        return false;
    }
    std::string line;
    // Numbering starts at 1 so that messages name lines as people count them.
    for (int number = 1; std::getline(in, line); ++number)
        if (!applyLine(line, path + ":" + std::to_string(number), config, warnings, error))
            return false;
    // bad() rather than fail(): getline sets failbit at a normal end of file, so only a real read
    // error counts here.
    if (in.bad()) {
        error = "error while reading configuration file '" + path + "'";
        return false;
    }
    return true;
}

}  // namespace logmgrd
