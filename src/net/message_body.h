// The body of a client's frame: a quit request, or "level+target+text".
#pragma once

#include <string>

class InternalLogObj;
class LogMgrLog;

namespace logmgr {
namespace net {

// A body holding nsSocket::QUIT_BODY anywhere says goodbye and is never a
// log message.
bool isQuitRequest(const std::string& body);

// Splits at the first two plus signs and converts the keywords; an unknown
// keyword gets its conversion's fallback. False, with an error line on
// `log`, when a separator is missing.
bool parseMessageBody(const std::string& body, InternalLogObj& record, LogMgrLog& log);
// The same, the record's text taking over the body's memory.
bool parseMessageBody(std::string&& body, InternalLogObj& record, LogMgrLog& log);

}  // namespace net
}  // namespace logmgr
