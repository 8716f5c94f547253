// How a record's text is kept on one line: a DEBUG text keeps its line
// structure except for the last line feed; any other text becomes one line.
// Only line feeds are touched; carriage returns stay.
#pragma once

#include <cstddef>
#include <string>

namespace logmgr {
namespace log {

// `isDebug` says whether the caller's rule for DEBUG applies (the in-process
// calls go by the level code, the server by the parsed severity).
void applyLineFeedRule(bool isDebug, std::string& text);
void applyLineFeedRule(bool isDebug, char* text, std::size_t length);

}  // namespace log
}  // namespace logmgr
