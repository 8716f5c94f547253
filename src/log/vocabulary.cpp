/*
 * Maps severities and targets to and from their outside forms: numeric codes, keyword strings and
 * printed names, plus month abbreviations for dates. Level words are found by a linear scan of one
 * table that accepts upper-case, lower-case and ZPLOG_ spellings, while target words are compared
 * directly. Unmatched input gets the kUnknown fallbacks rather than failing.
 */
#include "logmgr/vocabulary.h"

#include <cstring>

#include "log/vocabulary_names.h"

namespace nsCLog {

namespace {

struct LevelKeyword {
    const char* word;
    eSeverity severity;
};

const LevelKeyword kLevelKeywords[] = {
    {"DEBUG", SEVERITY_DEBUG},       {"debug", SEVERITY_DEBUG}, {"ZPLOG_DEBUG", SEVERITY_DEBUG},
    {"INFO", SEVERITY_INFO},         {"info", SEVERITY_INFO},   {"ZPLOG_INFO", SEVERITY_INFO},
    {"WARN", SEVERITY_WARN},         {"warn", SEVERITY_WARN},   {"warning", SEVERITY_WARN},
    {"ZPLOG_WARN", SEVERITY_WARN},   {"ERROR", SEVERITY_ERROR}, {"error", SEVERITY_ERROR},
    {"ZPLOG_ERROR", SEVERITY_ERROR}, {"FATAL", SEVERITY_FATAL}, {"fatal", SEVERITY_FATAL},
    {"ZPLOG_FATAL", SEVERITY_FATAL},
};

const LevelKeyword* findLevel(const char* word, std::size_t length) {
    for (const LevelKeyword& k : kLevelKeywords)
        if (std::strlen(k.word) == length && std::memcmp(word, k.word, length) == 0) return &k;
    return nullptr;
}

const LevelKeyword* findLevel(const std::string& word) {
    return findLevel(word.data(), word.size());
}

bool isWord(const char* word, std::size_t length, const char* keyword) {
    return std::strlen(keyword) == length && std::memcmp(word, keyword, length) == 0;
}

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

eSeverity getLevelIntAsEnum(unsigned int code) {
    switch (code) {
        case 1000: return SEVERITY_DEBUG;
        case 2000: return SEVERITY_INFO;
        case 3000: return SEVERITY_WARN;
        case 4000: return SEVERITY_ERROR;
        case 5000: return SEVERITY_FATAL;
        // Any other code is cast straight into the enum, so a code that already holds an enum
        // value keeps it; the result may be none of the named severities.
        default: return static_cast<eSeverity>(static_cast<std::int32_t>(code));
    }
}

eTarget getTargetIntAsEnum(unsigned int code) {
    switch (code) {
        // Both the codes 1 to 3 and the enum's own values map to a target; the enum's values must
        // differ from 1, 2 and 3, or these case labels would collide.
        case 1: return TARGET_SYSLOG;
        case 2: return TARGET_FILE;
        case 3: return TARGET_BOTH;
        case TARGET_SYSLOG:
        case TARGET_FILE:
        case TARGET_BOTH: return static_cast<eTarget>(code);
        default: return kUnknownTargetFallback;
    }
}

eSeverity getLevelStringAsEnum(std::string word) { return levelOfWord(word.data(), word.size()); }

eTarget getTargetStringAsEnum(std::string word) { return targetOfWord(word.data(), word.size()); }

eSeverity levelOfWord(const char* word, std::size_t length) {
    const LevelKeyword* k = findLevel(word, length);
    return k ? k->severity : kUnknownLevelFallback;
}

eTarget targetOfWord(const char* word, std::size_t length) {
    // Only the two ZPLOG_ words are recognised, matched exactly and case-sensitively.
    if (isWord(word, length, "ZPLOG_FILE")) return TARGET_FILE;
    if (isWord(word, length, "ZPLOG_SYSLOG")) return TARGET_SYSLOG;
    return kUnknownTargetFallback;
}

const char* severityName(eSeverity severity) {
    switch (severity) {
        case SEVERITY_DEBUG: return "DEBUG";
        case SEVERITY_INFO: return "INFO";
        case SEVERITY_WARN: return "WARN";
        case SEVERITY_ERROR: return "ERROR";
        case SEVERITY_FATAL: return "FATAL";
        default: return nullptr;
    }
}

// A month outside 0 to 11 shows as Jan rather than reading past the table: 12 and -1 both give
// Jan.
const char* monthAbbreviation(int month) { return kMonths[(month >= 0 && month < 12) ? month : 0]; }

std::string getThresholdEnumAsString(eSeverity severity) {
    const char* name = severityName(severity);
    // Unlike the appender's padded UNKNOWN, this returns lower-case unknown for severities without
    // a name.
    return name ? name : "unknown";
}

bool isLevelKeyword(const std::string& word) { return findLevel(word) != nullptr; }

bool isTargetKeyword(const std::string& word) {
    return word == "ZPLOG_SYSLOG" || word == "ZPLOG_FILE";
}

}  // namespace nsCLog
