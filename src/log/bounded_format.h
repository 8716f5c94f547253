// printf-style formatting cut to a fixed length, for the in-process calls'
// texts and the diagnostic log's lines: a long text is cut, never refused.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "logmgr/log_mgr_log.h"

namespace logmgr {
namespace log {

// Longest formatted text kept: the diagnostic log's published bound.
constexpr int kMaxFormattedLength = LogMgrLog::MAX_MESSAGE_LENGTH;

// The formatted text, cut to kMaxFormattedLength characters; empty when the
// format fails. A null format formats nothing.
std::string formatBounded(const char* format, va_list args);

// The same into `buffer` (kMaxFormattedLength + 1 bytes); the length kept.
inline std::size_t formatBoundedInto(char* buffer, const char* format, va_list args) {
    int n = std::vsnprintf(buffer, kMaxFormattedLength + 1, format ? format : "", args);
    if (n < 0) n = 0;
    if (n > kMaxFormattedLength) n = kMaxFormattedLength;
    return static_cast<std::size_t>(n);
}

}  // namespace log
}  // namespace logmgr
