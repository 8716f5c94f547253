// The names under which severities and months are written, shared by
// every place that renders them.
#pragma once

#include <cstddef>

#include "logmgr/vocabulary.h"

namespace nsCLog {

// "DEBUG", "INFO", "WARN", "ERROR" or "FATAL"; null for any other value,
// for which each caller writes its own word.
const char* severityName(eSeverity severity);

// "Jan" to "Dec" for tm_mon 0 to 11; "Jan" for any other value.
const char* monthAbbreviation(int month);

// The conversions of getLevelStringAsEnum and getTargetStringAsEnum for a
// word given by its bytes, which need not be a string of its own.
eSeverity levelOfWord(const char* word, std::size_t length);
eTarget targetOfWord(const char* word, std::size_t length);

}  // namespace nsCLog
