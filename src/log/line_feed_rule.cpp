#include "log/line_feed_rule.h"

#include <algorithm>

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
    std::replace(text.begin(), text.end(), kLineFeed, ' ');
}

}  // namespace log
}  // namespace logmgr
