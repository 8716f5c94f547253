// How a record's text is kept on one line: a DEBUG text keeps its line
// structure except for the last line feed; any other text becomes one line.
// Only line feeds are touched; carriage returns stay.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace logmgr {
namespace log {

// `isDebug` says whether the caller's rule for DEBUG applies (the in-process
// calls go by the level code, the server by the parsed severity).
void applyLineFeedRule(bool isDebug, std::string& text);
void applyLineFeedRule(bool isDebug, char* text, std::size_t length);
// The same, answering the common case, a text without a line feed, inline.
inline void keepOnOneLine(bool isDebug, char* text, std::size_t length) {
    if (std::memchr(text, '\n', length)) applyLineFeedRule(isDebug, text, length);
}

}  // namespace log
}  // namespace logmgr
