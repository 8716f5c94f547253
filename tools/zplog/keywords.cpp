/*
 * Maps the level and target words given to zplog onto protocol keywords. Each word is lower-cased
 * and stripped of one leading zplog_ prefix, then looked up in a fixed table.
 */
#include "keywords.h"

#include <cctype>
#include <map>

namespace zplog {

namespace {

// Lower case, without a leading "zplog_".
std::string normalised(const std::string& word) {
    std::string lower;
    for (char c : word) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string prefix = "zplog_";
    // Case is folded before the prefix test and only one prefix is removed. So ZPLOG_Warn becomes
    // warn and maps to ZPLOG_WARN, while zplog_zplog_warn stays unknown.
    if (lower.compare(0, prefix.size(), prefix) == 0) lower.erase(0, prefix.size());
    return lower;
}

bool lookUp(const std::map<std::string, std::string>& table, const std::string& word,
            std::string& keyword) {
    auto found = table.find(normalised(word));
    // On a miss, keyword is left as the caller had it.
    if (found == table.end()) return false;
    keyword = found->second;
    return true;
}

}  // namespace

bool levelKeywordFor(const std::string& word, std::string& keyword) {
    static const std::map<std::string, std::string> levels = {
        {"debug", "ZPLOG_DEBUG"},  {"info", "ZPLOG_INFO"},   {"warn", "ZPLOG_WARN"},
        {"warning", "ZPLOG_WARN"}, {"error", "ZPLOG_ERROR"}, {"fatal", "ZPLOG_FATAL"}};
    return lookUp(levels, word, keyword);
}

bool targetKeywordFor(const std::string& word, std::string& keyword) {
    static const std::map<std::string, std::string> targets = {
        {"file", "ZPLOG_FILE"}, {"syslog", "ZPLOG_SYSLOG"}, {"journal", "ZPLOG_SYSLOG"}};
    return lookUp(targets, word, keyword);
}

}  // namespace zplog
