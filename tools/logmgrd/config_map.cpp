/*
 * applySetting stores any key and warns about keys the service does not read. valueWarnings looks
 * for values the service would replace by a fallback. The effective-path helpers apply the
 * service's defaults. All lookups go through givenValue, so a key present with an empty value
 * counts the same as a missing one.
 */
#include "config_map.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <initializer_list>

#include "api/queue_bound_settings.h"
#include "logmgr/vocabulary.h"
#include "platform/file_system.h"

namespace logmgrd {

namespace {

// A key counts as given only with a non-empty value, as the service reads it.
std::string givenValue(const ConfigMap& config, const std::string& key) {
    // find rather than operator[], so looking up a key never adds it to the const map.
    auto found = config.find(key);
    return found == config.end() ? std::string() : found->second;
}

std::string thresholdWarning(const ConfigMap& config, const std::string& key) {
    std::string word = givenValue(config, key);
    // A missing or empty threshold gets no warning; a word that isLevelKeyword rejects gets one
    // naming kUnknownLevelFallback.
    if (word.empty() || nsCLog::isLevelKeyword(word)) return std::string();
    return key + "=" + word + " is not a severity word (DEBUG, INFO, WARN, ERROR, FATAL); " +
           "the service will use " +
           nsCLog::getThresholdEnumAsString(nsCLog::kUnknownLevelFallback);
}

// The service reads the number's leading digits and ignores the rest, so
// "abc" silently means no backups at all: say what it will use.
std::string backupCountWarning(const ConfigMap& config) {
    std::string text = givenValue(config, "maxBackupIndex");
    if (text.empty()) return std::string();
    char* end = nullptr;
    // errno is reset first because strtol sets it only on overflow, so an old value would look
    // like a failure.
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    // "Whole" means at least one digit was read, nothing follows it, there was no overflow and the
    // value fits in int. "12abc" fails the trailing check; "abc" fails because end stays at the
    // start.
    bool whole =
        end != text.c_str() && *end == '\0' && errno == 0 && value >= INT_MIN && value <= INT_MAX;
    if (whole) return std::string();
    // The reported value is strtol's result clamped to int. "12abc" reports 12, "abc" reports 0
    // with "(no backups kept)", and "99999999999" overflows to LONG_MAX and is reported as
    // INT_MAX.
    long used = std::max<long>(INT_MIN, std::min<long>(INT_MAX, value));
    return "maxBackupIndex=" + text + " is not a whole number; the service will use " +
           std::to_string(used) + (used <= 0 ? " (no backups kept)" : "");
}

}  // namespace

const std::vector<std::string>& knownConfigKeys() {
    static const std::vector<std::string> keys = {
        "syslogThreshold", "logfileThreshold",  "logDir",         "logFile",     "maxBackupIndex",
        "source",          "enableLogMgrDebug", "listenAddress",  "alertStderr", "crashHandler",
        "maxQueueBytes",   "queueFullPolicy",   "queueFullWaitMs"};
    return keys;
}

bool isKnownConfigKey(const std::string& key) {
    const auto& keys = knownConfigKeys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

std::string applySetting(ConfigMap& config, const std::string& key, const std::string& value,
                         const std::string& origin) {
    // Unknown keys are stored too, so the map holds everything given. A repeated key overwrites
    // the earlier value, so the last setting wins.
    config[key] = value;
    if (isKnownConfigKey(key)) return std::string();
    return origin + ": unknown key '" + key + "' is ignored by the service";
}

std::vector<std::string> valueWarnings(const ConfigMap& config) {
    std::vector<std::string> warnings;
    for (const char* key : {"syslogThreshold", "logfileThreshold"}) {
        std::string warning = thresholdWarning(config, key);
        if (!warning.empty()) warnings.push_back(warning);
    }
    std::string backups = backupCountWarning(config);
    if (!backups.empty()) warnings.push_back(backups);
    std::string debug = givenValue(config, "enableLogMgrDebug");
    // Any value other than the three accepted spellings, such as "yes" or "1", draws this warning.
    if (!debug.empty() && !diagnosticLogEnabled(config))
        warnings.push_back("enableLogMgrDebug=" + debug +
                           " leaves the diagnostic log off (only true, TRUE or True switch it on)");
    std::string crash = givenValue(config, "crashHandler");
    // Only these six spellings are recognised; anything else, such as "no", leaves the crash
    // handler on.
    if (!crash.empty() && crash != "true" && crash != "TRUE" && crash != "True" &&
        crash != "false" && crash != "FALSE" && crash != "False")
        warnings.push_back(
            "crashHandler=" + crash +
            " keeps the crash handler on (only false, FALSE or False switch it off)");
    // readQueueBoundSettings appends its own warnings about the queue keys to the same list.
    logmgr::api::readQueueBoundSettings(config, warnings);
    return warnings;
}

std::string effectiveLogDir(const ConfigMap& config, const std::string& baseDir) {
    std::string dir = givenValue(config, "logDir");
    return dir.empty() ? logmgr::platform::joinPath(baseDir, "log") : dir;
}

std::string effectiveLogFilePath(const ConfigMap& config, const std::string& baseDir) {
    std::string file = givenValue(config, "logFile");
    // The file name, default Zephra.log, is joined onto the effective directory, which without
    // logDir is baseDir joined with "log".
    return logmgr::platform::joinPath(effectiveLogDir(config, baseDir),
                                      file.empty() ? "Zephra.log" : file);
}

bool diagnosticLogEnabled(const ConfigMap& config) {
    std::string value = givenValue(config, "enableLogMgrDebug");
    return value == "true" || value == "TRUE" || value == "True";
}

}  // namespace logmgrd
