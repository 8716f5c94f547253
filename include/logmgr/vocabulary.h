// Severities, targets and the conversions between their codes, keywords and
// values.
#pragma once

#include <cstdint>
#include <string>

#include "logmgr/export.h"

namespace nsCLog {

// Order of gravity: an output takes a record when its severity is numerically
// at least the output's threshold. Any 32-bit value may be stored.
enum eSeverity : std::int32_t {
    SEVERITY_DEBUG = 100,
    SEVERITY_INFO = 200,
    SEVERITY_WARN = 300,
    SEVERITY_ERROR = 400,
    SEVERITY_FATAL = 500,
};

// Where a record goes. Any other value is stored but written nowhere.
enum eTarget : std::int32_t {
    TARGET_SYSLOG = 800,  // the system event log
    TARGET_FILE = 900,    // the rolling log file
    TARGET_BOTH = 1000,   // the event log first, then the file
};

// What an unrecognised code or keyword converts to. Chosen so that a mistyped
// word neither loses records nor silences an output:
//  - an unknown level word gives SEVERITY_INFO: as a record's level it passes
//    the default thresholds of both outputs; as a configured threshold it
//    still lets INFO and above through instead of muting the output;
//  - an unknown target code or keyword gives TARGET_FILE, so the record still
//    lands in the log file.
constexpr eSeverity kUnknownLevelFallback = SEVERITY_INFO;
constexpr eTarget kUnknownTargetFallback = TARGET_FILE;

// In-process level codes: 1000, 2000, 3000, 4000, 5000 give DEBUG to FATAL.
// Any other code is returned unchanged as the severity (so 100..500 work too).
LOGMGR_API eSeverity getLevelIntAsEnum(unsigned int code);

// In-process target codes: 1 event log, 2 file, 3 both. The target values
// 800, 900 and 1000 are accepted as themselves; anything else gives
// kUnknownTargetFallback.
LOGMGR_API eTarget getTargetIntAsEnum(unsigned int code);

// Level keywords, exact and case-sensitive: "DEBUG" "debug" "ZPLOG_DEBUG",
// "INFO" "info" "ZPLOG_INFO", "WARN" "warn" "warning" "ZPLOG_WARN",
// "ERROR" "error" "ZPLOG_ERROR", "FATAL" "fatal" "ZPLOG_FATAL".
// Any other word gives kUnknownLevelFallback.
LOGMGR_API eSeverity getLevelStringAsEnum(std::string word);

// Target keywords, exact: "ZPLOG_SYSLOG", "ZPLOG_FILE". There is no keyword
// for both. Any other word gives kUnknownTargetFallback.
LOGMGR_API eTarget getTargetStringAsEnum(std::string word);

// "DEBUG", "INFO", "WARN", "ERROR", "FATAL"; "unknown" for any other value.
LOGMGR_API std::string getThresholdEnumAsString(eSeverity severity);

// True when the word is one of the level keywords above (not the fallback).
LOGMGR_API bool isLevelKeyword(const std::string& word);

// True when the word is one of the target keywords above.
LOGMGR_API bool isTargetKeyword(const std::string& word);

}  // namespace nsCLog
