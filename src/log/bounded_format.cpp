#include "log/bounded_format.h"

#include <cstdio>

namespace logmgr {
namespace log {

std::string formatBounded(const char* format, va_list args) {
    char text[kMaxFormattedLength + 1];
    int n = std::vsnprintf(text, sizeof text, format ? format : "", args);
    if (n < 0) n = 0;
    if (n > kMaxFormattedLength) n = kMaxFormattedLength;
    return std::string(text, static_cast<std::size_t>(n));
}

}  // namespace log
}  // namespace logmgr
