#include "log/line_feed_rule.h"

#include <cstring>

namespace logmgr {
namespace log {

namespace {
const char kLineFeed = '\n';
}

void applyLineFeedRule(bool isDebug, std::string& text) {
    applyLineFeedRule(isDebug, &text[0], text.size());
}

void applyLineFeedRule(bool isDebug, char* text, std::size_t length) {
    if (isDebug) {
        for (std::size_t i = length; i-- > 0;)
            if (text[i] == kLineFeed) {
                text[i] = ' ';
                break;
            }
        return;
    }
    // memchr skips the long runs without a line feed that most texts are.
    char* const end = text + length;
    for (char* at = text; (at = static_cast<char*>(std::memchr(at, kLineFeed, end - at)));)
        *at = ' ';
}

}  // namespace log
}  // namespace logmgr
