#include "log/line_feed_rule.h"

#include <cstring>

namespace logmgr {
namespace log {

namespace {
const char kLineFeed = '\n';
}

void applyLineFeedRule(bool isDebug, std::string& text) {
    if (isDebug) {
        std::string::size_type last = text.rfind(kLineFeed);
        if (last != std::string::npos) text[last] = ' ';
        return;
    }
    // memchr skips the long runs without a line feed that most texts are.
    char* const end = &text[0] + text.size();
    for (char* at = &text[0]; (at = static_cast<char*>(std::memchr(at, kLineFeed, end - at)));)
        *at = ' ';
}

}  // namespace log
}  // namespace logmgr
