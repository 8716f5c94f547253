// The body of a client's frame: a quit request, or "level+target+text".
#pragma once

#include <cstddef>
#include <string>

#include "logmgr/vocabulary.h"

class InternalLogObj;
class LogMgrLog;

namespace logmgr {
namespace net {

// A body holding nsSocket::QUIT_BODY anywhere says goodbye and is never a
// log message.
bool isQuitRequest(const std::string& body);
bool isQuitRequest(const char* body, std::size_t length);

// A log message's parts; the text lies in the body's own bytes.
struct MessageParts {
    nsCLog::eSeverity severity;
    nsCLog::eTarget target;
    char* text;
    std::size_t length;
};

// Splits at the first two plus signs and converts the keywords; an unknown
// keyword gets its conversion's fallback. False, with an error line on
// `log`, when a separator is missing.
bool parseMessageBody(const std::string& body, InternalLogObj& record, LogMgrLog& log);
// The same, the record's text taking over the body's memory.
bool parseMessageBody(std::string&& body, InternalLogObj& record, LogMgrLog& log);
// The same on the body's bytes, which keep the text: its line feeds are
// changed where it lies, nothing is copied.
bool parseMessageInPlace(char* body, std::size_t length, MessageParts& parts, LogMgrLog& log);

}  // namespace net
}  // namespace logmgr
