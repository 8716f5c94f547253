#include "log/bounded_format.h"

#include <cstdio>

namespace logmgr {
namespace log {

std::string formatBounded(const char* format, va_list args) {
    char text[kMaxFormattedLength + 1];
    return std::string(text, formatBoundedInto(text, format, args));
}

std::size_t formatBoundedInto(char* buffer, const char* format, va_list args) {
    int n = std::vsnprintf(buffer, kMaxFormattedLength + 1, format ? format : "", args);
    if (n < 0) n = 0;
    if (n > kMaxFormattedLength) n = kMaxFormattedLength;
    return static_cast<std::size_t>(n);
}

}  // namespace log
}  // namespace logmgr
