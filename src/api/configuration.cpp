/*
 * Turns the service's string map into a Configuration: each key takes its default when missing or
 * empty, switches are read only from the fixed true and false words, and the queue-bound keys go
 * to readQueueBoundSettings, which adds its sentences to the same problems list.
 */
#include "api/configuration.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "platform/file_system.h"
#include "platform/socket_api.h"

namespace logmgr {
namespace api {

namespace {

// An empty value counts as missing, so "logDir=" still gives the default directory under baseDir.
std::string valueOr(const std::map<std::string, std::string>& config, const char* key,
                    const std::string& fallback) {
    auto it = config.find(key);
    return (it == config.end() || it->second.empty()) ? fallback : it->second;
}

}  // namespace

bool isTrueWord(const std::string& word) {
    return word == "true" || word == "TRUE" || word == "True";
}

bool isFalseWord(const std::string& word) {
    return word == "false" || word == "FALSE" || word == "False";
}

int leadingInteger(const std::string& text) {
    // strtol, unlike atoi, has defined behaviour when the number overflows.
    long value = std::strtol(text.c_str(), nullptr, 10);
    // For example "99999999999" reads past INT_MAX where long is 64-bit and is clamped to
    // 2147483647.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

Configuration readConfiguration(const std::map<std::string, std::string>& config,
                                const std::string& baseDir) {
    Configuration c;
    c.syslogThreshold = valueOr(config, "syslogThreshold", "INFO");
    c.logfileThreshold = valueOr(config, "logfileThreshold", "DEBUG");
    c.logDir = valueOr(config, "logDir", platform::joinPath(baseDir, "log"));
    c.logFile = valueOr(config, "logFile", "Zephra.log");
    std::string backups = valueOr(config, "maxBackupIndex", "");
    // Only a missing or empty value gives 7; a value such as "abc" gives 0.
    c.maxBackupIndex = backups.empty() ? 7 : leadingInteger(backups);
    c.source = valueOr(config, "source", "Zephra");
    c.enableLogMgrDebug = isTrueWord(valueOr(config, "enableLogMgrDebug", ""));
    c.alertStderr = isTrueWord(valueOr(config, "alertStderr", ""));
    c.listenAddress = valueOr(config, "listenAddress", "");
    // On unless switched off: any other word keeps the crash handlers.
    c.crashHandler = !isFalseWord(valueOr(config, "crashHandler", ""));
    c.queueBound = readQueueBoundSettings(config, c.problems);
    return c;
}

bool isValidListenAddress(const std::string& text) {
    std::uint32_t address = 0;
    // An empty address is accepted before any parsing and means every interface.
    return text.empty() || platform::parseIPv4Address(text, address);
}

}  // namespace api
}  // namespace logmgr
