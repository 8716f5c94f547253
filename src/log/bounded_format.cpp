/*
 * Formats into a stack buffer sized for the bound plus its terminator, then copies out the kept
 * length.
 */
#include "log/bounded_format.h"

#include <cstdio>

namespace logmgr {
namespace log {

std::string formatBounded(const char* format, va_list args) {
    char text[kMaxFormattedLength + 1];
    return std::string(text, formatBoundedInto(text, format, args));
}

}  // namespace log
}  // namespace logmgr
