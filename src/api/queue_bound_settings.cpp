/*
 * Reads the three queue-bound keys strictly: digits with an optional K, M or G suffix for the byte
 * count, "wait" or "drop" in any case for the policy, and plain digits for the wait. A key whose
 * value is missing or empty keeps its QueueBoundSettings default without comment. A value that
 * cannot be read also keeps the default, because each reader writes its output only on success,
 * and adds one sentence naming the key, the text and the value used.
 */
#include "api/queue_bound_settings.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <limits>

namespace logmgr {
namespace api {

namespace {

// A missing key and an empty value both give an empty string, which the caller treats as not set.
std::string givenValue(const std::map<std::string, std::string>& config, const char* key) {
    auto found = config.find(key);
    return found == config.end() ? std::string() : found->second;
}

// Digits only, without sign or blanks; false when they overflow `limit`.
bool readDigits(const std::string& text, std::size_t end, std::uint64_t limit,
                std::uint64_t& value) {
    if (end == 0) return false;
    value = 0;
    for (std::size_t i = 0; i < end; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Rejects before multiplying: value * 10 + digit stays within limit only if value <=
        // (limit - digit) / 10. With limit 2147483647, value 214748364 accepts digit 7 but rejects
        // digit 8.
        if (digit > limit || value > (limit - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

bool readByteCount(const std::string& text, std::size_t& bytes) {
    unsigned shift = 0;
    std::size_t digits = text.size();
    if (!text.empty()) {
        // The suffix is case-insensitive and binary: "256M" gives digits "256" and shift 20, so
        // 256 << 20 = 268435456.
        switch (std::toupper(static_cast<unsigned char>(text.back()))) {
            case 'K': shift = 10; break;
            case 'M': shift = 20; break;
            case 'G': shift = 30; break;
            default: break;
        }
        // A lone "K" leaves no digits, and readDigits rejects a zero length.
        if (shift != 0) --digits;
    }
    // The limit is lowered by the shift so that value << shift cannot overflow size_t.
    const std::uint64_t limit = std::numeric_limits<std::size_t>::max() >> shift;
    std::uint64_t value = 0;
    if (!readDigits(text, digits, limit, value)) return false;
    bytes = static_cast<std::size_t>(value << shift);
    return true;
}

bool readPolicy(const std::string& text, QueueBound::eFullPolicy& policy) {
    std::string word;
    for (char c : text) word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Matching is done on a lowercased copy, so "WAIT" and "Drop" are accepted.
    if (word != "wait" && word != "drop") return false;
    policy = word == "wait" ? QueueBound::WAIT : QueueBound::DROP;
    return true;
}

bool readMillis(const std::string& text, long& millis) {
    std::uint64_t value = 0;
    // Signs and blanks are rejected, so a negative wait cannot be given; INT_MAX is the largest
    // value taken.
    if (!readDigits(text, text.size(), INT_MAX, value)) return false;
    millis = static_cast<long>(value);
    return true;
}

std::string fallback(const char* key, const std::string& text, const char* expected,
                     const std::string& used) {
    return std::string(key) + "=" + text + " is not " + expected + "; the service will use " + used;
}

}  // namespace

QueueBoundSettings readQueueBoundSettings(const std::map<std::string, std::string>& config,
                                          std::vector<std::string>& problems) {
    QueueBoundSettings s;
    const std::string bytes = givenValue(config, "maxQueueBytes");
    if (!bytes.empty() && !readByteCount(bytes, s.maxQueueBytes))
        problems.push_back(fallback("maxQueueBytes", bytes,
                                    "a size in bytes (such as 268435456 or 256M; 0 for no bound)",
                                    std::to_string(s.maxQueueBytes)));
    const std::string policy = givenValue(config, "queueFullPolicy");
    if (!policy.empty() && !readPolicy(policy, s.queueFullPolicy))
        problems.push_back(fallback("queueFullPolicy", policy, "wait or drop", "wait"));
    const std::string wait = givenValue(config, "queueFullWaitMs");
    if (!wait.empty() && !readMillis(wait, s.queueFullWaitMs))
        problems.push_back(fallback("queueFullWaitMs", wait,
                                    "a whole number of milliseconds (0 or more)",
                                    std::to_string(s.queueFullWaitMs)));
    return s;
}

}  // namespace api
}  // namespace logmgr
