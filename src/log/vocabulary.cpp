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
    {"DEBUG", SEVERITY_DEBUG}, {"debug", SEVERITY_DEBUG},  {"ZPLOG_DEBUG", SEVERITY_DEBUG},
    {"INFO", SEVERITY_INFO},   {"info", SEVERITY_INFO},    {"ZPLOG_INFO", SEVERITY_INFO},
    {"WARN", SEVERITY_WARN},   {"warn", SEVERITY_WARN},    {"warning", SEVERITY_WARN},
    {"ZPLOG_WARN", SEVERITY_WARN},                         {"ERROR", SEVERITY_ERROR},
    {"error", SEVERITY_ERROR}, {"ZPLOG_ERROR", SEVERITY_ERROR},
    {"FATAL", SEVERITY_FATAL}, {"fatal", SEVERITY_FATAL},  {"ZPLOG_FATAL", SEVERITY_FATAL},
};

const LevelKeyword* findLevel(const std::string& word) {
    for (const LevelKeyword& k : kLevelKeywords)
        if (word == k.word) return &k;
    return nullptr;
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
        default: return static_cast<eSeverity>(static_cast<std::int32_t>(code));
    }
}

eTarget getTargetIntAsEnum(unsigned int code) {
    switch (code) {
        case 1: return TARGET_SYSLOG;
        case 2: return TARGET_FILE;
        case 3: return TARGET_BOTH;
        case TARGET_SYSLOG:
        case TARGET_FILE:
        case TARGET_BOTH: return static_cast<eTarget>(code);
        default: return kUnknownTargetFallback;
    }
}

eSeverity getLevelStringAsEnum(std::string word) {
    const LevelKeyword* k = findLevel(word);
    return k ? k->severity : kUnknownLevelFallback;
}

eTarget getTargetStringAsEnum(std::string word) {
    if (word == "ZPLOG_SYSLOG") return TARGET_SYSLOG;
    if (word == "ZPLOG_FILE") return TARGET_FILE;
    return kUnknownTargetFallback;
}

const char* severityName(eSeverity severity) {
    switch (severity) {
        case SEVERITY_DEBUG:
            return "DEBUG";
        case SEVERITY_INFO:
            return "INFO";
        case SEVERITY_WARN:
            return "WARN";
        case SEVERITY_ERROR:
            return "ERROR";
        case SEVERITY_FATAL:
            return "FATAL";
        default:
            return nullptr;
    }
}

const char* monthAbbreviation(int month) { return kMonths[(month >= 0 && month < 12) ? month : 0]; }

std::string getThresholdEnumAsString(eSeverity severity) {
    const char* name = severityName(severity);
    return name ? name : "unknown";
}

bool isLevelKeyword(const std::string& word) { return findLevel(word) != nullptr; }

bool isTargetKeyword(const std::string& word) {
    return word == "ZPLOG_SYSLOG" || word == "ZPLOG_FILE";
}

}  // namespace nsCLog
