/*
 * Keeps, per severity slot, the head and tail text that LineLayout::append copies around each
 * message. A slot is rendered again when its second changes, and every slot is dropped when the
 * appender's pattern or source differs from the copy kept here.
 */
#include "appenders/line_layout.h"

#include <algorithm>

namespace logmgr {
namespace appenders {

void LineLayout::follow(CLogAppender& appender) {
    if (appender.pattern == pattern && appender.source == source) return;
    pattern = appender.pattern;
    source = appender.source;
    for (Rendered& parts : rendered) parts.valid = false;
}

void LineLayout::render(CLogAppender& appender, nsCLog::eSeverity severity, long long seconds,
                        Rendered& parts) {
    parts.withMessage = appender.renderAroundMessage(severity, seconds, parts.head, parts.tail);
    parts.seconds = seconds;
    parts.valid = true;
}

void LineLayout::grow(std::string& buffer, std::size_t needed) {
    // Doubling keeps repeated growth cheap: a 100-byte buffer that needs 130 grows to 200, and one
    // that needs 250 grows to exactly 250.
    buffer.resize(std::max(needed, 2 * buffer.size()));
}

}  // namespace appenders
}  // namespace logmgr
