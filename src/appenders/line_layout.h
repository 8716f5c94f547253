// An appender's line layout rendered once per second of clock and per
// severity: a line is then the text before its message, the message and the
// text after it, copied one after the other, instead of the pattern's
// tokens looked up and replaced line by line.
#pragma once

#include <cstddef>
#include <string>

#include "logmgr/log_appender.h"
#include "logmgr/vocabulary.h"

namespace logmgr {
namespace appenders {

class LineLayout {
public:
    // Follows the appender's pattern and source from now on; cheap while
    // they stay as they were. Call it before each batch of lines.
    void follow(CLogAppender& appender);

    // Appends the line of `text` at `seconds` (since the epoch, shown in
    // local time) to `out`, as appender.appendLine() renders it, without
    // the line end.
    void append(CLogAppender& appender, nsCLog::eSeverity severity, const char* text,
                std::size_t length, long long seconds, std::string& out) {
        const Rendered& parts = renderedFor(appender, severity, seconds);
        out.append(parts.head);
        if (!parts.withMessage) return;
        out.append(text, length);
        if (!parts.tail.empty()) out.append(parts.tail);
    }

private:
    struct Rendered {
        bool valid = false;
        long long seconds = 0;
        bool withMessage = false;
        std::string head;
        std::string tail;
    };
    // DEBUG to FATAL, and one for every other value: all show "UNKNOWN".
    static const int kSlots = 6;

    static int slotOf(nsCLog::eSeverity severity) {
        switch (severity) {
            case nsCLog::SEVERITY_DEBUG: return 1;
            case nsCLog::SEVERITY_INFO: return 2;
            case nsCLog::SEVERITY_WARN: return 3;
            case nsCLog::SEVERITY_ERROR: return 4;
            case nsCLog::SEVERITY_FATAL: return 5;
            default: return 0;
        }
    }
    const Rendered& renderedFor(CLogAppender& appender, nsCLog::eSeverity severity,
                                long long seconds) {
        Rendered& parts = rendered[slotOf(severity)];
        if (!parts.valid || parts.seconds != seconds) render(appender, severity, seconds, parts);
        return parts;
    }
    static void render(CLogAppender& appender, nsCLog::eSeverity severity, long long seconds,
                       Rendered& parts);

    std::string pattern;
    std::string source;
    Rendered rendered[kSlots];
};

}  // namespace appenders
}  // namespace logmgr
