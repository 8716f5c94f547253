// An appender's line layout rendered once per second of clock and per
// severity: a line is then the text before its message, the message and the
// text after it, copied one after the other, instead of the pattern's
// tokens looked up and replaced line by line.
#pragma once

#include <cstddef>
#include <cstring>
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

    // Writes the line of `text` at `seconds` (since the epoch, shown in
    // local time), as appender.appendLine() renders it, and `end` after it,
    // into `buffer` from `used` on; returns where the line ends. The buffer's
    // size is its capacity: it grows when the line needs more, so that a
    // line costs three copies, not appends that each check and grow.
    std::size_t append(CLogAppender& appender, nsCLog::eSeverity severity, const char* text,
                       std::size_t length, long long seconds, char end, std::string& buffer,
                       std::size_t used) {
        const Rendered& parts = renderedFor(appender, severity, seconds);
        const std::size_t shown = parts.withMessage ? length : 0;
        const std::size_t size = parts.head.size() + shown + parts.tail.size() + 1;
        if (buffer.size() - used < size) grow(buffer, used + size);
        char* at = &buffer[used];
        std::memcpy(at, parts.head.data(), parts.head.size());
        at += parts.head.size();
        std::memcpy(at, text, shown);
        at += shown;
        std::memcpy(at, parts.tail.data(), parts.tail.size());
        at[parts.tail.size()] = end;
        return used + size;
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
    static void grow(std::string& buffer, std::size_t needed);

    std::string pattern;
    std::string source;
    Rendered rendered[kSlots];
};

}  // namespace appenders
}  // namespace logmgr
